import halvenmoor_engine as hm


def test_version():
    assert hm.version() == "0.2.2"


def test_all_lists_public_names():
    assert "version" in hm.__all__
