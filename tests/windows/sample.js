// The registered component from JScript: create, load, properties, save, a caught error.
// Arguments: the sample movie and a folder for the output (Windows paths).
function check(ok, what) {
  if (!ok) {
    WScript.Echo("FAILED: " + what);
    WScript.Quit(1);
  }
}

var sample = WScript.Arguments(0);
var folder = WScript.Arguments(1);
var fso = new ActiveXObject("Scripting.FileSystemObject");

var t = new ActiveXObject("Marrow.Tallis.1");
check(t.ver == -1, "no movie: ver");
check(t.BannerMask == -1, "BannerMask default");
t.load(sample);
check(t.ver >= 6, "version");
check(t.frameCount > 0, "frame count");
t._width = 5000;
check(t._width == 5000 && t.width == 5000, "width");
t.GetExportTable = true;
check(t.GetExportTable != 0, "GetExportTable");
t.save(folder + "\\js.swf");
check(fso.FileExists(folder + "\\js.swf"), "saved");
t.save(folder + "\\js-plain.swf", 0);
check(fso.GetFile(folder + "\\js-plain.swf").Size > fso.GetFile(folder + "\\js.swf").Size,
      "the plain movie is the larger");

var caught = false;
try {
  t.save("Z:\\no-such-folder\\x.swf");
} catch (e) {
  caught = true;
  // The number is the object's DISP_E_EXCEPTION on Windows, E_FAIL under Wine (see
  // error-number.js): any failure will do here.
  check(e.number < 0, "number " + e.number);
  check(e.description == "Cannot open movie to write.", "description " + e.description);
}
check(caught, "a failed save throws");

WScript.Echo("DONE");
