"""Type stubs of the extension module: the component's main object, proxies and rules."""

import os
from typing import Any, Union

_Path = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
_Movie = Union[_Path, bytes, bytearray, memoryview]

class Error(Exception):
    """A failure the component reported."""
    code: int | None
    message: str
    detail: str
    hresult: int

class DataProxy:
    """What the seven data proxies share; never made by a host."""

class DataProxyGetUrl(DataProxy):
    Target: str
    Url: str
    NeedSub: int

class DataProxyString(DataProxy):
    String: str
    NeedSub: int

class DataProxyText(DataProxy):
    Text: str
    FontName: str
    Bold: int
    Italic: int
    height: int
    Color: int
    Alpha: int
    x: int
    y: int
    Advance: int
    NeedSub: int

class DataProxyEditText(DataProxy):
    Flags: int
    FontName: str
    FontChars: str
    Bold: int
    Italic: int
    FontHeight: int
    MaxLength: int
    Color: int
    Align: int
    LeftMargin: int
    RightMargin: int
    Indent: int
    Leading: int
    VarName: str
    Text: str

class DataProxyImage(DataProxy):
    id: int
    image: str
    Mask: str
    Quality: int
    NeedSub: int
    noscale: int

class DataProxyBackgroundColor(DataProxy):
    red: int
    green: int
    blue: int
    NeedSub: int

class DataProxySound(DataProxy):
    ExportName: str
    id: int
    Mp3File: str
    NeedSub: int

class Rules:
    def __init__(self, json: str, folder: str = "") -> None: ...
    @staticmethod
    def from_file(path: _Path) -> Rules: ...
    @staticmethod
    def recorder() -> Rules: ...
    def take(self) -> list[dict[str, Any]]: ...

class Tallis:
    def __init__(self) -> None: ...
    def connect(self, sink: object) -> int: ...
    def disconnect(self, cookie: int) -> None: ...
    def load(self, movie: _Movie) -> None: ...
    def save(self, movie: _Path, bCompress: int = 1) -> None: ...
    def save2(self, bCompress: bool = True) -> bytes: ...
    def SetSoundStream(self, mp3: _Path, lStartFrame: int, bAll: int = 0) -> None: ...
    def ReplaceImage(self, movie: _Movie, id: int, image: _Path, noscale: int = 0) -> None: ...
    def ReplaceImage2(self, movie: _Movie, inputfile: _Path, noscale: int = 0) -> None: ...
    _x: int
    _y: int
    _width: int
    _height: int
    @property
    def ver(self) -> int: ...
    frameRate: int
    @property
    def frameCount(self) -> int: ...
    @property
    def size(self) -> int: ...
    GetExportTable: bool
    width: int
    height: int
    x: int
    y: int
    Banner: str
    BannerScale: float
    BannerMask: int
    BannerAlpha: int
    Lzma: bool
    MaxMovieSize: int

def info(movie: _Movie) -> dict[str, Any]: ...
def _members() -> list[str]: ...
def _events() -> list[tuple[str, list[str]]]: ...
