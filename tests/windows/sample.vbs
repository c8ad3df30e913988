' The registered component from VBScript: create, load, properties, save, a caught error.
' Arguments: the sample movie and a folder for the output (Windows paths).
Option Explicit

Sub Check(ok, what)
  If Not ok Then
    WScript.Echo "FAILED: " & what
    WScript.Quit 1
  End If
End Sub

Dim sample, folder, t, fso, bytes
sample = WScript.Arguments(0)
folder = WScript.Arguments(1)
Set fso = CreateObject("Scripting.FileSystemObject")

Set t = CreateObject("Marrow.Tallis")
Check t.ver = -1, "no movie: ver"
Check t.BannerAlpha = 255, "BannerAlpha default"
Check t.Banner = "", "Banner default"
t.load sample
Check t.ver >= 6, "version"
Check t.frameCount > 0, "frame count"
Check t.width > 0, "width"
t.BannerScale = 0.5
Check t.BannerScale = 0.5, "BannerScale"
t.frameRate = 24
Check t.frameRate = 24, "frameRate"
t.save folder & "\vbs.swf"
t.save folder & "\vbs-plain.swf", 0
Check fso.FileExists(folder & "\vbs.swf"), "saved compressed"
Check fso.GetFile(folder & "\vbs-plain.swf").Size > fso.GetFile(folder & "\vbs.swf").Size, _
  "the plain movie is the larger"
' An array of bytes (vbArray + vbByte). Wine's VBScript cannot take its length (LenB and
' UBound stop the script): the C++ client checks the bytes themselves.
bytes = t.save2()
Check VarType(bytes) = 8209, "save2 gives bytes, not " & VarType(bytes)

On Error Resume Next
t.load folder & "\missing.swf"
Check Err.Number = &H80020009, "Err.Number " & Hex(Err.Number)
Check Err.Source = "Marrow.Tallis.1", "Err.Source " & Err.Source
Check Err.Description = "Cannot open movie file.", "Err.Description " & Err.Description
Err.Clear
On Error GoTo 0
Check t.x = -1, "a failed load leaves no header"

WScript.Echo "DONE"
