// The number of an error the component reports: DISP_E_EXCEPTION (0x80020009), as the
// object's exception information says. Wine 8's JScript replaces it by E_FAIL (0x80004005),
// so this test is expected to fail there.
var t = new ActiveXObject("Marrow.Tallis");
var number = 0;
try {
  t.save("never.swf");
} catch (e) {
  number = e.number >>> 0;
}
if (number != 0x80020009) {
  WScript.Echo("FAILED: number " + number.toString(16));
  WScript.Quit(1);
}
WScript.Echo("DONE");
