"""apply, events and info against `tallis apply`, `tallis list` and `tallis info`."""
import json

import pytest

import tallis
from conftest import LOGO, RULES, SAMPLE


def test_apply_matches_tallis_apply_byte_for_byte(cli, tmp_path):
    cli("apply", SAMPLE, RULES, "-o", tmp_path / "cli.swf")
    expected = (tmp_path / "cli.swf").read_bytes()
    assert tallis.apply(SAMPLE, RULES) == expected
    assert tallis.apply(SAMPLE.read_bytes(), str(RULES)) == expected
    assert tallis.apply(SAMPLE, RULES, tmp_path / "py.swf") is None
    assert (tmp_path / "py.swf").read_bytes() == expected


def test_apply_takes_a_dict_with_paths_from_the_working_folder(cli, tmp_path, monkeypatch):
    rules = json.loads(RULES.read_text())
    cli("apply", SAMPLE, RULES, "-o", tmp_path / "cli.swf")
    monkeypatch.chdir(LOGO.parent)  # "logo.png" is relative
    assert tallis.apply(SAMPLE, rules) == (tmp_path / "cli.swf").read_bytes()


@pytest.mark.parametrize("options, flags", [
    ({"compress": False}, ["--no-compress"]),
    ({"lzma": True}, ["--lzma"]),
    ({"export_table": True}, ["--export-table"]),
])
def test_apply_options_match_the_command_line(cli, tmp_path, options, flags):
    cli("apply", SAMPLE, RULES, "-o", tmp_path / "cli.swf", *flags)
    assert tallis.apply(SAMPLE, RULES, **options) == (tmp_path / "cli.swf").read_bytes()


@pytest.mark.parametrize("rules, message", [
    ({"OnNothing": []}, 'unknown event "OnNothing"'),
    ({"OnSubFrameLabel": [{"Nope": 1}]}, 'unknown property "Nope"'),
    ({"OnSubFrameLabel": [{"set": {"String": 1.5}}]}, "needs a string, an integer"),
    ({"OnSubFrameLabel": [{"set": {"NeedSub": 2**40}}]}, "does not fit"),
    ({"OnSubFrameLabel": {}}, "expected a list of rules"),
])
def test_apply_refuses_bad_rules_with_the_command_lines_words(rules, message):
    with pytest.raises(ValueError, match=message):
        tallis.apply(SAMPLE, rules)


def test_apply_refuses_what_is_no_rules(tmp_path):
    with pytest.raises(TypeError):
        tallis.apply(SAMPLE, 42)
    with pytest.raises(ValueError, match="cannot open the rules file"):
        tallis.apply(SAMPLE, tmp_path / "missing.json")


def test_events_are_what_tallis_list_prints(cli):
    printed = [json.loads(line) for line in cli("list", "--export-table", SAMPLE).stdout.splitlines()]
    assert list(tallis.events(SAMPLE, export_table=True)) == printed


def test_info_is_what_tallis_info_prints(cli, tmp_path):
    assert tallis.info(SAMPLE) == json.loads(cli("info", SAMPLE).stdout)
    assert list(tallis.info(SAMPLE.read_bytes())) == list(json.loads(cli("info", SAMPLE).stdout))


def test_short_movie_fails_as_on_the_command_line(tmp_path):
    short = tmp_path / "short.swf"
    short.write_bytes(SAMPLE.read_bytes()[:8])
    for call in (tallis.info, lambda m: tallis.apply(m, {}), lambda m: list(tallis.events(m))):
        with pytest.raises(tallis.Error) as caught:
            call(short)
        assert caught.value.code is not None
