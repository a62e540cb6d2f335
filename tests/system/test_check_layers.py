"""The layer check refuses an include that crosses the layers of a target, directly or through a header, and a layer
that could write the record of another."""

import shutil
import subprocess
import sys
from pathlib import Path

import pytest

from support import ROOT

TOOL = ROOT / "tools" / "check_layers.py"

# A driver in three layers over a library, as cmake/orvix.cmake records them.
LAYERS = """\
base firmware/lib/base
driver firmware/driver base
driver:link firmware/driver/link RECORDS LinkRecord
driver:ip firmware/driver/ip driver:link
driver:child firmware/driver/child driver:ip driver:link
driver_test firmware/driver/*_test driver
"""

SOURCES = {
    "firmware/uefi/base.h": "",
    "firmware/lib/base/result.h": '#include "uefi/base.h"\n',
    "firmware/driver/link/link.h": '#include "lib/base/result.h"\n'
    "struct LinkRecord {};\nLinkRecord& Writable();\nstruct Part {};\nconst Part* Find(const LinkRecord& link);\n"
    # The layer gives its own to write from a record that it may write.
    "Part* Find(LinkRecord& link);\nShared<const Part> Keep(const LinkRecord& link);\n",
    # Another layer reads the record; a comment may name it as it likes.
    "firmware/driver/ip/layer.h": '#include "driver/link/link.h"\n'
    "struct Layer { const LinkRecord& link; const LinkRecord *view; };  // not a LinkRecord& of its own\n",
    "firmware/driver/ip/input.cpp": '#include "driver/ip/layer.h"\n',
    # It may cast what is no layer's, and give const to what a layer gives.
    "firmware/driver/ip/output.cpp": '#include "driver/ip/layer.h"\n'
    "char* Bytes(const char* text) { return const_cast<char*>(text); }\n"
    "const Part* Same(const Part* part) { return const_cast<const Part*>(part); }\n"
    "struct Peer { virtual void Tell(const Part&) const = 0; virtual void Hear(Part*) const = 0; };\n",
    "firmware/driver/child/child.h": '#include "driver/ip/layer.h"\n',
    # What puts the layers together holds them as it likes.
    "firmware/driver/service.h": '#include "driver/child/child.h"\nstruct Service { LinkRecord link; };\n',
    # A unit test in a layer's folder is the target's, and may use all of it.
    "firmware/driver/ip/input_test.cpp": '#include "driver/service.h"\n',
}


def check(tree, layers="layers.txt"):
    return subprocess.run([sys.executable, TOOL, layers], cwd=tree, capture_output=True, text=True)


def plant(tree, source, include=None, text=None):
    path = tree / source
    path.write_text(path.read_text() + (text if include is None else f'#include "{include}"\n'))


@pytest.fixture
def tree(tmp_path):
    (tmp_path / "layers.txt").write_text(LAYERS)
    for name, text in SOURCES.items():
        (tmp_path / name).parent.mkdir(parents=True, exist_ok=True)
        (tmp_path / name).write_text(text)
    return tmp_path


def test_a_tree_that_keeps_to_its_layers_passes(tree):
    run = check(tree)
    assert (run.returncode, run.stderr) == (0, "")


@pytest.mark.parametrize(
    "source, include, complaint",
    [
        (
            "firmware/driver/ip/input.cpp",
            "driver/child/child.h",
            "firmware/driver/ip/input.cpp: reaches firmware/driver/child/child.h,"
            " but driver:ip does not link driver:child",
        ),
        # Refused where the header is, and at each file of the layer that includes it.
        (
            "firmware/driver/ip/layer.h",
            "driver/child/child.h",
            "firmware/driver/ip/input.cpp: reaches firmware/driver/child/child.h through firmware/driver/ip/layer.h,"
            " but driver:ip does not link driver:child",
        ),
        (
            "firmware/driver/link/link.h",
            "driver/ip/layer.h",
            "firmware/driver/link/link.h: reaches firmware/driver/ip/layer.h, but driver:link does not link driver:ip",
        ),
        (
            "firmware/driver/child/child.h",
            "driver/service.h",
            "firmware/driver/child/child.h: reaches firmware/driver/service.h,"
            " but driver:child does not link driver",
        ),
    ],
)
def test_an_include_across_the_layers_is_refused(tree, source, include, complaint):
    plant(tree, source, include)
    run = check(tree)
    assert run.returncode == 1
    assert complaint in run.stderr.splitlines()


def netquad_tree(tmp_path):
    """Copies Netquad's sources and what they include to tmp_path, and answers the layers that a build recorded."""
    recorded = (ROOT / "build" / kind / "layers.txt" for kind in ("sanitize", "release"))
    built = [path for path in recorded if path.exists()]
    if not built:
        pytest.skip("no build has recorded the layers")
    for folder in ("uefi", "lib", "netquad"):
        shutil.copytree(ROOT / "firmware" / folder, tmp_path / "firmware" / folder)
    return built[0]


def test_netquads_ip_layer_may_not_include_its_children(tmp_path):
    layers = netquad_tree(tmp_path)
    assert check(tmp_path, layers).returncode == 0

    plant(tmp_path, "firmware/netquad/ip/input.cpp", "netquad/child/delivery.h")
    run = check(tmp_path, layers)
    assert run.returncode == 1
    [complaint] = run.stderr.splitlines()
    assert complaint.startswith("firmware/netquad/ip/input.cpp: reaches firmware/netquad/child/")
    assert complaint.endswith("delivery.h, but Netquad_code:ip does not link Netquad_code:child")


@pytest.mark.parametrize(
    "source, text, line",
    [
        # A host that hands out the record to write, and a pointer, a copy and a declaration.
        ("firmware/driver/child/child.h", "class Host {\n  virtual LinkRecord& Link() = 0;\n};\n", 3),
        ("firmware/driver/ip/input.cpp", "void Take(LinkRecord *link);\n", 2),
        ("firmware/driver/ip/layer.h", "void Take(LinkRecord link);\n", 3),
        ("firmware/driver/child/child.h", "struct LinkRecord;\n", 2),
    ],
)
def test_a_writable_record_of_another_layer_is_refused(tree, source, text, line):
    plant(tree, source, text=text)
    run = check(tree)
    assert run.returncode == 1
    assert run.stderr.splitlines() == [
        f"{source}:{line}: names LinkRecord, a record of driver:link, other than as const LinkRecord& or const LinkRecord*"
    ]


@pytest.mark.parametrize(
    "text, kind",
    [
        ("Part& Take(const LinkRecord& link) { return *const_cast<Part*>(Find(link)); }\n", "Part"),
        ("auto& Take(const LinkRecord& link) { return const_cast<driver::LinkRecord&>(link); }\n", "LinkRecord"),
        ("Part* Take(const LinkRecord& link) { return (Part *) Find(link); }\n", "Part"),
    ],
)
def test_another_layer_may_not_cast_away_the_const_of_what_a_layer_gives(tree, text, kind):
    source = "firmware/driver/ip/input.cpp"
    plant(tree, source, text=text)
    run = check(tree)
    assert run.returncode == 1
    assert run.stderr.splitlines() == [f"{source}:2: casts the const away from {kind}, a type of driver:link"]


@pytest.mark.parametrize(
    "text, given",
    [
        ("Part* Take(const LinkRecord& link);\n", "Part*"),
        (
            "static Result<Shared<Part>> Take(int index,\n    const LinkRecord *link) {\n  return {};\n}\n",
            "Shared<Part>",
        ),
        ("struct Parts {\n  [[nodiscard]] Part& Take(const driver::LinkRecord& link) const;\n};\n", "Part&"),
    ],
)
def test_a_layer_gives_nothing_to_write_from_its_own_record_that_is_read(tree, text, given):
    source = "firmware/driver/link/link.h"
    line = (tree / source).read_text().count("\n") + 1 + text.startswith("struct")
    plant(tree, source, text=text)
    run = check(tree)
    assert run.returncode == 1
    assert run.stderr.splitlines() == [f"{source}:{line}: Take gives {given} to write from a const LinkRecord"]


def test_netquads_hosts_may_not_hand_out_a_writable_record(tmp_path):
    layers = netquad_tree(tmp_path)
    host = "firmware/netquad/child/children.h"
    plant(tmp_path, host, text="struct Planted { virtual Ip4Link& Link() = 0; };\n")
    # ip/ may write its own record.
    plant(tmp_path, "firmware/netquad/ip/layer.h", text="struct Planted { Ip4IpRecord& own; };\n")
    run = check(tmp_path, layers)
    assert run.returncode == 1
    line = (tmp_path / host).read_text().count("\n")
    assert run.stderr.splitlines() == [
        f"{host}:{line}: names Ip4Link, a record of Netquad_code:link, other than as const Ip4Link& or const Ip4Link*"
    ]


@pytest.mark.parametrize(
    "source, text, kind",
    [
        # An interface made and given its address above link/, past the operation that does both.
        (
            "firmware/netquad/config/config2.cpp",
            "Result<Shared<Ip4LinkInterface>> Planted(Ip4Config2Data& config, Ip4Address address, Ip4Address mask) {\n"
            "  auto& link = const_cast<Ip4Link&>(config.Host.Link().View());\n"
            "  return Ip4InterfaceCreate(link, TRY(Ip4InterfaceSetAddress(link, address, mask)));\n"
            "}\n",
            "Ip4Link",
        ),
        # A look-up of a link that is read, made to give an interface to share or write.
        (
            "firmware/netquad/child/child.cpp",
            "Ip4LinkInterface& Planted(const Ip4Link& link, Ip4Address address, Ip4Address mask) {\n"
            "  return *const_cast<Ip4LinkInterface*>(Ip4InterfaceByStation(link, address, mask));\n"
            "}\n",
            "Ip4LinkInterface",
        ),
    ],
)
def test_netquads_upper_layers_may_not_write_the_links_interfaces(tmp_path, source, text, kind):
    layers = netquad_tree(tmp_path)
    line = (tmp_path / source).read_text().count("\n") + 2
    plant(tmp_path, source, text=text)
    run = check(tmp_path, layers)
    assert run.returncode == 1
    complaint = f"{source}:{line}: casts the const away from {kind}, a type of Netquad_code:link"
    assert run.stderr.splitlines() == [complaint]


def test_netquads_link_gives_no_interface_to_write_from_a_link_that_is_read(tmp_path):
    layers = netquad_tree(tmp_path)
    header = "firmware/netquad/link/interface.h"
    line = (tmp_path / header).read_text().count("\n") + 1
    plant(tmp_path, header, text="Ip4LinkInterface* Planted(const Ip4Link& link, Ip4Address destination);\n")
    run = check(tmp_path, layers)
    assert run.returncode == 1
    complaint = f"{header}:{line}: Planted gives Ip4LinkInterface* to write from a const Ip4Link"
    assert run.stderr.splitlines() == [complaint]
