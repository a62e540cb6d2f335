"""The build's string packages are the standard's: the independent firmware reads them as the board does."""


def test_every_database_reads_the_packages(machine):
    languages, *texts = machine.app("Messages").lines
    assert sorted(languages.split(";")) == ["en-US", "fr-FR", "x-UEFI-ns"]
    assert texts == ["301 added", "Hello", "Only English", "Bonjour", "changed"]
