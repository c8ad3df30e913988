"""The Tallis object, its sinks and proxies, against the command line's view of the same
movies."""
import gc
import json
import pathlib
import pydoc
import threading

import pytest

import tallis
from conftest import JINGLE, LOGO, RULES, SAMPLE


class Recorder:
    """Answers OnBeforeSubText like `tallis list` and records every event's properties."""

    def __init__(self, names):
        self.seen = []
        for event, properties in names:
            setattr(self, event, self._make(event, properties))

    def _make(self, event, properties):
        def handler(p):
            self.seen.append({"event": event, **{n: getattr(p, n) for n in properties}})
            if event == "OnBeforeSubText":
                p.NeedSub = 1
        return handler


def load_with(*sinks, movie=SAMPLE):
    t = tallis.Tallis()
    for sink in sinks:
        t.connect(sink)
    t.load(movie)
    return t


def events_of(data):
    return list(tallis.events(data))


def test_Tallis_has_every_member_of_the_interface():
    missing = [m for m in tallis._tallis._members() if not hasattr(tallis.Tallis, m)]
    assert missing == []


def test_stubs_name_every_member_and_property():
    import ast
    stub = ast.parse((pathlib.Path(tallis.__file__).parent / "_tallis.pyi").read_text())
    classes = {c.name: c for c in stub.body if isinstance(c, ast.ClassDef)}

    def names(cls):
        out = set()
        for node in cls.body:
            if isinstance(node, ast.AnnAssign):
                out.add(node.target.id)
            elif isinstance(node, ast.FunctionDef):
                out.add(node.name)
        return out
    assert set(tallis._tallis._members()) <= names(classes["Tallis"])
    proxies = {name: cls for name, cls in vars(tallis).items()
               if isinstance(cls, type) and issubclass(cls, tallis.DataProxy)
               and cls is not tallis.DataProxy}
    assert len(proxies) == 7
    runtime = {name: [n for n, v in vars(cls).items() if isinstance(v, property)]
               for name, cls in proxies.items()}
    for name, properties in runtime.items():
        assert names(classes[name]) == set(properties), name
    # Every event's properties are those of one proxy class, in the same order.
    for event, properties in tallis._tallis._events():
        assert properties in runtime.values(), event


def test_python_sink_sees_what_tallis_list_prints(cli):
    sink = Recorder(tallis._tallis._events())
    load_with(sink)
    printed = [json.loads(line) for line in cli("list", SAMPLE).stdout.splitlines()]
    assert sink.seen == printed
    assert events_of(SAMPLE) == printed


def test_issue_example_sink_rewrites_urls():
    class Sink:
        def OnSubActionGetUrl(self, p):
            if p.Url.startswith("https://example.org/"):
                p.Url = "https://new.example/"
                p.NeedSub = 1

        def OnSubText(self, p):
            pass

    t = load_with(Sink())
    t.frameRate = 30
    urls = [e["Url"] for e in events_of(t.save2(False)) if e["event"] == "OnSubActionGetUrl"]
    assert urls == ["https://new.example/", "https://new.example/"]
    assert tallis.info(t.save2())["frameRate"] == 30


def test_sinks_run_in_connection_order_on_one_proxy():
    seen = []

    class First:
        def OnSubActionGetUrl(self, p):
            p.Url = "https://first.example/"

    class Second:
        def OnSubActionGetUrl(self, p):
            seen.append(p.Url)
            p.NeedSub = 1

    t = load_with(First(), Second())
    assert seen == ["https://first.example/"] * 2
    assert {e["Url"] for e in events_of(t.save2()) if "Url" in e} == {"https://first.example/"}


def test_disconnected_sink_is_not_called():
    calls = []

    class Sink:
        def OnSubFrameLabel(self, p):
            calls.append(p.String)

    t = tallis.Tallis()
    cookie = t.connect(Sink())
    t.load(SAMPLE)
    t.disconnect(cookie)
    t.load(SAMPLE)
    assert calls == ["start"]
    with pytest.raises(ValueError):
        t.disconnect(cookie)


def test_background_colour_proxy_keeps_low_bits():
    readings = []

    class Sink:
        def OnSubBackgroundColor(self, p):
            p.red, p.green = 300, -1
            p.NeedSub = 5
            readings.append((p.red, p.green, p.blue, p.NeedSub))

    t = load_with(Sink())
    assert readings == [(44, 255, 250, 5)]
    colour = [e for e in events_of(t.save2()) if e["event"] == "OnSubBackgroundColor"][0]
    assert (colour["red"], colour["green"], colour["blue"]) == (44, 255, 250)


def test_kept_proxy_changes_nothing_and_outlives_its_tallis():
    kept = []

    class Sink:
        def OnSubActionGetUrl(self, p):
            kept.append(p)

    t = load_with(Sink())
    before = t.save2()
    for p in kept:
        p.Url = "https://late.example/"
        p.NeedSub = 1
    assert t.save2() == before
    del t
    gc.collect()
    assert [p.Url for p in kept] == ["https://late.example/"] * 2
    assert "DataProxyGetUrl" in repr(kept[0])


def test_sink_exception_is_raised_after_the_walk():
    seen = []

    class Sink:
        def OnSubClipName(self, p):
            seen.append(p.String)
            raise KeyError(p.String)

        def OnSubActionGetUrl(self, p):
            seen.append(p.Url)

    t = tallis.Tallis()
    t.connect(Sink())
    with pytest.raises(KeyError) as caught:
        t.load(SAMPLE)
    assert caught.value.args == ("badge",)  # the first of three
    assert len(seen) == 5  # the walk went on to the end
    assert t.frameCount == 2  # and the movie stayed loaded
    assert tallis.info(t.save2())["frameCount"] == 2


@pytest.mark.parametrize("body, error", [
    ("def OnSubFrameLabel(self): pass", TypeError),       # wrong signature
    ("def OnSubFrameLabel(self, p): p.String = 5", TypeError),
    ("def OnSubFrameLabel(self, p): p.NeedSub = 'yes'", TypeError),
    ("def OnSubFrameLabel(self, p): p.NeedSub = 2**40", ValueError),
    ("def OnSubFrameLabel(self, p): p.Nope = 1", AttributeError),
    ("def OnSubFrameLabel(self, p): p.String = '\\udcff'", UnicodeEncodeError),
    ("def OnSubFrameLabel(self, p): tallis.Tallis().connect(None)", TypeError),
])
def test_bad_sink_bodies_raise_clearly(body, error):
    namespace = {"tallis": tallis}
    exec("class Sink:\n    " + body, namespace)
    t = tallis.Tallis()
    t.connect(namespace["Sink"]())
    with pytest.raises(error):
        t.load(SAMPLE)


def test_sink_inside_its_event_can_read_but_not_reload():
    rates, errors = [], []

    class Sink:
        def __init__(self, t):
            self.t = t

        def OnSubFrameLabel(self, p):
            rates.append(self.t.frameRate)
            try:
                self.t.load(SAMPLE)
            except tallis.Error as e:
                errors.append(e.message)

    t = tallis.Tallis()
    t.connect(Sink(t))
    t.load(SAMPLE)
    assert rates == [24]
    assert errors == ["Unknown Error"]


class Sink:
    def OnSubFrameLabel(self, p):
        pass


@pytest.mark.parametrize("sink", [None, 42, "OnSubText", Sink, object(),
                                  type("Odd", (), {"OnSubText": 3})()])
def test_connect_refuses_what_is_no_sink(sink):
    with pytest.raises(TypeError):
        tallis.Tallis().connect(sink)


NOT_UTF8 = "movie-\udcff.swf"  # how Python spells a file name that is not UTF-8


@pytest.mark.parametrize("call, error, code", [
    (lambda t: t.load(None), TypeError, None),
    (lambda t: t.load(42), TypeError, None),
    (lambda t: t.load(NOT_UTF8), tallis.Error, 0),
    (lambda t: t.load(b"not a movie path but movie bytes"), tallis.Error, 2),
    (lambda t: t.load("a\0b.swf"), tallis.Error, 0),
    (lambda t: t.load("/nonexistent/movie.swf"), tallis.Error, 0),
    (lambda t: t.ReplaceImage(SAMPLE, -1, LOGO), TypeError, None),
    (lambda t: t.ReplaceImage(SAMPLE, 65536, LOGO), TypeError, None),
    (lambda t: t.ReplaceImage(SAMPLE, 8, None), TypeError, None),
    (lambda t: t.save("out.swf"), tallis.Error, None),  # no movie loaded
    (lambda t: t.save2(), tallis.Error, None),
    (lambda t: t.SetSoundStream(JINGLE, 1), tallis.Error, None),
    (lambda t: setattr(t, "frameRate", "30"), TypeError, None),
    (lambda t: setattr(t, "frameRate", 2**40), TypeError, None),
    (lambda t: setattr(t, "MaxMovieSize", 20), ValueError, None),
    (lambda t: setattr(t, "Banner", None), TypeError, None),
    (lambda t: t.disconnect(-1), TypeError, None),
])
def test_bad_calls_raise_clearly(call, error, code):
    with pytest.raises(error) as caught:
        call(tallis.Tallis())
    if error is tallis.Error:
        assert caught.value.code == code
        assert isinstance(caught.value, Exception)


def test_error_carries_code_message_and_detail(tmp_path):
    t = tallis.Tallis()
    with pytest.raises(tallis.Error) as caught:
        t.load(tmp_path / "missing.swf")
    e = caught.value
    assert (e.code, e.message) == (0, "Cannot open movie file.")
    assert str(e).startswith("Cannot open movie file.")
    t.load(SAMPLE)
    with pytest.raises(tallis.Error) as caught:
        t.save(tmp_path / "no" / "such" / "folder.swf")
    assert (caught.value.code, caught.value.message) == (4, "Cannot open movie to write.")
    with pytest.raises(tallis.Error, match="No movie loaded!"):
        tallis.Tallis().save2()


def test_paths_and_bytes_load_the_same_movie(tmp_path):
    expected = load_with(movie=str(SAMPLE)).save2()
    assert load_with(movie=SAMPLE).save2() == expected
    assert load_with(movie=SAMPLE.read_bytes()).save2() == expected
    assert load_with(movie=bytearray(SAMPLE.read_bytes())).save2() == expected
    assert load_with(movie=memoryview(b"-" + SAMPLE.read_bytes())[1:]).save2() == expected
    t = load_with()
    t.save(tmp_path / "out.swf")
    assert (tmp_path / "out.swf").read_bytes() == expected


def test_save_forms_and_properties():
    t = load_with()
    assert (t._x, t._y, t._width, t._height, t.ver, t.frameCount) == (0, 0, 11001, 8001, 10, 2)
    assert (t.x, t.width) == (t._x, t._width)
    assert t.save2(False)[:3] == b"FWS" and t.save2(True)[:3] == b"CWS"
    t.Lzma = True
    assert t.Lzma is True and t.save2()[:3] == b"ZWS"
    t.width = 2000
    assert tallis.info(t.save2())["xmax"] == 1999
    empty = tallis.Tallis()
    assert (empty._x, empty._width, empty.ver, empty.frameRate, empty.size) == (-1, 0, -1, -1, -1)
    assert (empty.GetExportTable, empty.BannerScale, empty.BannerAlpha, empty.Banner) == (
        False, 1.0, 255, "")


def test_ReplaceImage_matches_the_command_line(cli, tmp_path):
    t = tallis.Tallis()
    t.ReplaceImage(SAMPLE, 8, LOGO)
    cli("replace-image", SAMPLE, 8, LOGO, "-o", tmp_path / "cli.swf")
    assert t.save2() == (tmp_path / "cli.swf").read_bytes()
    (tmp_path / "list.txt").write_text(f"8 {LOGO}\n")
    t.ReplaceImage2(SAMPLE.read_bytes(), tmp_path / "list.txt")
    assert t.save2() == (tmp_path / "cli.swf").read_bytes()


def test_SetSoundStream_changes_the_movie():
    t = load_with()
    plain = t.save2()
    t.SetSoundStream(JINGLE, 1)
    assert t.save2() != plain


def test_help_shows_the_interface():
    text = pydoc.render_doc(tallis.Tallis, renderer=pydoc.plaintext)
    for name in ("ReplaceImage", "save2", "frameRate", "first such exception"):
        assert name in text
    assert "Url" in pydoc.render_doc(tallis.DataProxyGetUrl, renderer=pydoc.plaintext)


def test_objects_in_threads_give_the_single_thread_results():
    class Sink:
        def OnSubActionString(self, p):
            p.String = p.String.upper()
            p.NeedSub = 1

    expected = load_with(Sink()).save2()
    results, errors = [], []

    def work():
        try:
            for _ in range(5):
                results.append(load_with(Sink()).save2())
        except Exception as e:  # noqa: BLE001 - reported below
            errors.append(e)
    threads = [threading.Thread(target=work) for _ in range(4)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert errors == []
    assert results == [expected] * 20


def test_one_object_shared_by_threads_stays_whole():
    t = tallis.Tallis()
    t.connect(Sink())
    errors = []

    def work():
        try:
            for _ in range(5):
                t.load(SAMPLE)
                t.save2()
        except Exception as e:  # noqa: BLE001 - reported below
            errors.append(e)
    threads = [threading.Thread(target=work) for _ in range(3)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert errors == []
