"""The shell protocol as an application sees it."""


def test_members(board):
    board.add_image("ShellClient")
    board.write_all({"d/a.txt": "", "d/sub/x": "", "d/plain": "", "gone": "",
                     "tool.man": ".TH TOOL 0 brief\n.SH NAME\ntool's name\n.SH OPTIONS\nnone\n"})
    cases = {
        r"find fs0:\ ": r"fs0:\=\ [Success]",
        r"find fs0:/D/*.TXT fs0:\d\sub\..\a.txt": r"FS0:\d\a.txt=a.txt [Success]",
        r"find fs0:\d\*\x": r"FS0:\d\sub\x=x [Success]",
        r"find fs0:\nothing": "[Success]",
        r"find d": "[Invalid Parameter]",
        r"find fs9:\d": "[Invalid Parameter]",
        r"list d\sub": r"FS0:\d\sub\=. FS0:\d\=.. FS0:\d\sub\x=x [Success]",
        r"list d\plain": "[Not Found]",
        r"path d\new": r"FS0:\d\new [Success]",
        r"path fs0:": "FS0:\\ [Success]",
        r"path fs9:a": " [Not Found]",
        "stream o 2": "[Success]",
        "stream o 3": "[Invalid Parameter]",
        "stream i 3": "[Invalid Parameter]",
        "stream vcwd 1": "[Success]",
        "stream vcwd 3": "[Invalid Parameter]",
        "delete gone": "[Success]",
        "delete never": "[Not Found]",
        r"open fs0:\d\*.txt fs0:\d\sub\x": "a.txt=Success,open x=Success,open [Success]",
        r"open fs0:\d\*.txt fs0:\d\none": "a.txt=Success,open [Success]",
        "help nosuch": "[Not Found]",
        "help ShellClient": "[Unsupported]",
    }
    run = board.script("".join(f"ShellClient {words}\n" for words in cases))
    assert dict(zip(cases, run.lines)) == cases
    assert not board.path("gone").exists()

    unaliased = board.script("alias ll ls\n" + "".join(f"ShellClient unalias {words}\n" for words in
                                                         ("ll", "dir", "ll replace", "ll replace")))
    assert unaliased.lines == ["[Access Denied]", "[Access Denied]", "[Success]", "[Not Found]"]

    run = board.script("ShellClient help tool.EFI NAME\nShellClient names")
    assert run.lines[:2] == ["tool's name", "[Success]"] and {"cwd", "path"} <= set(run.lines[2].split())


def test_names_of_guids_and_devices(board):
    board.add_image("ShellClient")
    calls = ["guid Mine", "guid MINE", "guid shellenvironment", "guid Pcd", "guid SmartCardReader", "guid SmmPCIRootBridgeIO",
             "guid UnknownDevice", "device 0", "device 2"]
    lines = board.script("".join(f"ShellClient {call}\n" for call in calls) + "dh -p mine\nmap fs0:").lines
    assert lines[:8] == [
        "Success, 11111111-2222-3333-4444-555555555555 Mine [Success]",
        "Access Denied, 11111111-2222-3333-4444-555555555555 Mine [Success]",
        "Access Denied, 47C7B221-C42A-11D2-8E57-00A0C969723B ShellEnvironment2 [Success]",
        "Access Denied, 11B34006-D85B-4D0A-A290-D5A571310EF7 Pcd [Success]",
        "Access Denied, D2B2B828-0826-48A7-B3DF-983C006024F0 SmartCardReader [Success]",
        "Access Denied, 2F707EBB-4A1A-11D4-9A38-0090273FC14D PCIRootBridgeIO [Success]",
        "Access Denied, [Not Found]",
        "[Invalid Parameter]",
    ]
    assert lines[8] == f"{lines[-1].strip()} [Success]"


def test_help_from_the_strings_of_an_image(board):
    for name in ("ShellClient", "packed", "other"):
        board.add_image("ShellClient", f"{name}.efi")
    run = board.script("ShellClient packed packed\nShellClient packed other")
    assert run.lines == ["packed's name", "[Success]", "[Not Found]"]


def test_variables_mappings_and_directories(board):
    board.add_image("ShellClient")
    board.write("d/x", "")
    cases = [
        ("set CWD=x LastError=1 nonesting=1 Profiles=x kept=1 gone=1 gone= =x",
         "Invalid Parameter Invalid Parameter Invalid Parameter Invalid Parameter Success Success Success "
         "Invalid Parameter [Success]"),
        ("map fs5 fs0:", "- [Invalid Parameter]"),
        ("map fs5: fs0:", "FS0:;HD0a65535a1:;BLK1:;fs5: [Success]"),
        ("map fs5: -", "- [Success]"),
        ("map fs5: -", "- [Not Found]"),
        (r"cd - fs0:\d\ ", r"FS0:\d FS0:\d [Success]"),
        ("cd - fs0:", r"FS0:\d FS0:\d [Success]"),
        (r"cd fs0: fs0:\d", r"FS0:\d FS0:\d [Invalid Parameter]"),
        ("cd fs9: d", r"FS0:\d - [Invalid Parameter]"),
        ("cd - fs9:", r"FS0:\d FS0:\d [Not Found]"),
    ]
    run = board.script("".join(f"ShellClient {call}\n" for call, _ in cases) + "echo %kept%%gone%.")
    assert run.lines == [answer for _, answer in cases] + ["1."]
