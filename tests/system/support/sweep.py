"""Which allocations a test makes fail: a fixed sample in an ordinary run, every one under `scripts/test --long`."""

LONG = False  # Set by conftest.py from the option --long.


def failing_allocations(first, last, most):
    """The numbers from first up to, not including, last: all of them under --long, else at most `most`, evenly spread."""
    if LONG or last - first <= most:
        return range(first, last)
    return range(first, last, -(-(last - first) // most))
