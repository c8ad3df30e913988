"""Personalise SWF movies from Python with the tallis component.

The interface mirrors the component's automation interface: a :class:`Tallis` object with
the properties and operations of ``ITallis``, event sinks whose methods carry the event
names (``OnSubActionGetUrl(self, p)`` ...), and data proxies whose properties carry the
interface names (``p.Url``, ``p.NeedSub``).  On top of it, :func:`apply`, :func:`events` and
:func:`info` do what ``tallis apply``, ``tallis list`` and ``tallis info`` do.

    import tallis

    class Sink:
        def OnSubActionGetUrl(self, p):
            if p.Url.startswith("http://old.example/"):
                p.Url = "https://new.example/"; p.NeedSub = 1

    t = tallis.Tallis(); t.connect(Sink())
    t.load("in.swf"); t.frameRate = 30
    t.save("out.swf"); data = t.save2(False)
"""

from __future__ import annotations

import json
import os
from typing import Any, Iterator, Mapping, Optional, Union

from ._tallis import (
    DataProxy,
    DataProxyBackgroundColor,
    DataProxyEditText,
    DataProxyGetUrl,
    DataProxyImage,
    DataProxySound,
    DataProxyString,
    DataProxyText,
    Error,
    Rules,
    Tallis,
    info,
)

__all__ = [
    "DataProxy",
    "DataProxyBackgroundColor",
    "DataProxyEditText",
    "DataProxyGetUrl",
    "DataProxyImage",
    "DataProxySound",
    "DataProxyString",
    "DataProxyText",
    "Error",
    "Rules",
    "Tallis",
    "apply",
    "events",
    "info",
]

Movie = Union[str, "os.PathLike[str]", bytes]
RulesSpec = Union[Mapping[str, Any], str, "os.PathLike[str]", Rules]

# The message `tallis apply` and `tallis list` give a movie shorter than its header says:
# the component loads it without walking anything.
_SHORT_FILE = "the file is shorter than its declared length"


def _rules(rules: RulesSpec) -> Rules:
    if isinstance(rules, Rules):
        return rules
    if isinstance(rules, Mapping):
        # The same reader as for a rules file; relative file paths stay relative.
        return Rules(json.dumps(rules))
    if isinstance(rules, (str, os.PathLike)):
        return Rules.from_file(rules)
    raise TypeError(
        f"rules must be a dict, a JSON file's path or tallis.Rules, not {type(rules).__name__}")


def _load(t: Tallis, movie: Movie) -> None:
    t.load(movie)
    if t.frameCount == -1:
        raise _short_file()


def _short_file() -> Error:
    error = Error(f"Bad movie size. ({_SHORT_FILE})")
    error.code, error.message, error.detail = 3, "Bad movie size.", _SHORT_FILE
    error.hresult = 0x80020009
    return error


def apply(movie: Movie, rules: RulesSpec, out: Union[str, "os.PathLike[str]", None] = None, *,
          compress: bool = True, lzma: bool = False, export_table: bool = False
          ) -> Optional[bytes]:
    """Answers a movie's substitution events from rules, as ``tallis apply`` does.

    ``rules`` is a dict in the rules vocabulary of ``tallis apply``, the path of a JSON file
    in it (relative image and sound paths are then taken from its folder) or a
    :class:`Rules`.  Writes ``out`` and returns None, or returns the movie's bytes when no
    ``out`` is given.  Raises ValueError for bad rules and :class:`Error` for a movie the
    component cannot read or write.
    """
    t = Tallis()
    t.GetExportTable = export_table
    t.Lzma = lzma
    t.connect(_rules(rules))
    _load(t, movie)
    if out is None:
        return t.save2(compress)
    t.save(out, 1 if compress else 0)
    return None


def events(movie: Movie, *, export_table: bool = False) -> Iterator[dict]:
    """Yields the movie's substitution events as dicts, as ``tallis list`` prints them.

    Each dict has the event's name under "event" and the proxy's properties under their
    names.  The movie is loaded when the first event is asked for.
    """
    recorder = Rules.recorder()
    t = Tallis()
    t.GetExportTable = export_table
    t.connect(recorder)
    _load(t, movie)
    yield from recorder.take()
