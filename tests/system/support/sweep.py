"""Which allocations a test makes fail: a fixed sample in an ordinary run, every one under `scripts/test --long`."""
import re

LONG = False  # Set by conftest.py from the option --long.

DRIVERS = ("Bootvane", "Diskwire", "Formview", "Knobstore", "Netquad", "Tagwright", "Treeplant")

# What the firmware asserts on purpose when an image can't start: a library's constructor that fails.
START_UP_ASSERTIONS = (r"ASSERT_EFI_ERROR \(Status = Out of Resources\)"
                       r"|ASSERT \[\w+\] firmware/lib/services/image\.cpp\(\d+\)")


def failing_allocations(first, last, most):
    """The numbers from first up to, not including, last: all of them under --long, else at most `most`, evenly spread."""
    if LONG or last - first <= most:
        return range(first, last)
    return range(first, last, -(-(last - first) // most))


def allocations_of(board, *images):
    """The allocations that the images made in the last run; all images' when none is named."""
    return sum(record["allocations"] for record in board.usage if not images or record["image"] in images)


def stopped_at_start_up(run):
    """True if the run ended with one of the assertions that an image makes on purpose as it starts."""
    return run.status == 70 and re.search(START_UP_ASSERTIONS, run.uart) is not None
