"""Paired measurements on a noisy machine.

Every figure compares a run of the thing measured (A) with a reference run
(B) made right beside it, A B A B ..., so that whatever else the machine is
doing at that moment weighs on both. The first pairs are a warm-up and are
thrown away; the figure is the median over the pairs that follow.
"""
import statistics
import time
from dataclasses import dataclass, field
from typing import Callable, List, Tuple


@dataclass
class Pairs:
    a: List[float] = field(default_factory=list)
    b: List[float] = field(default_factory=list)

    def ratios(self) -> List[float]:
        return [a / b for a, b in zip(self.a, self.b)]

    def differences(self) -> List[float]:
        return [a - b for a, b in zip(self.a, self.b)]

    def median_ratio(self) -> float:
        return statistics.median(self.ratios())

    def median_difference(self) -> float:
        return statistics.median(self.differences())

    def ratio_quartiles(self) -> Tuple[float, float]:
        quartiles = statistics.quantiles(self.ratios(), n=4)
        return quartiles[0], quartiles[2]

    def median_a(self) -> float:
        return statistics.median(self.a)

    def median_b(self) -> float:
        return statistics.median(self.b)

    def __len__(self) -> int:
        return len(self.a)


def alternate(run_a: Callable[[], float], run_b: Callable[[], float], pairs: int,
              warm_up: int = 1) -> Pairs:
    """Runs A then B, `warm_up` + `pairs` times; each run gives its own value."""
    if pairs < 5:
        raise ValueError("at least 5 pairs")
    result = Pairs()
    for index in range(warm_up + pairs):
        a = run_a()
        b = run_b()
        if index >= warm_up:
            result.a.append(a)
            result.b.append(b)
    return result


def timed(action: Callable[[], None]) -> float:
    """The wall time of `action` in milliseconds."""
    start = time.perf_counter_ns()
    action()
    return (time.perf_counter_ns() - start) / 1e6
