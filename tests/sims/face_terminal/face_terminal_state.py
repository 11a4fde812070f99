"""The terminal face_terminal_sim.py serves: the records, persons and settings it holds, set up
from the scenario (described there), and how its store lists, keeps and deletes records."""
import bisect
import json
import os
import threading

def time_of(record):
    """A record's time in ms, or None when the terminal holds it as no number."""
    time = record.get("time")
    return time if isinstance(time, int) and not isinstance(time, bool) else None


class Terminal:
    def __init__(self, scenario, state_path):
        self.password = scenario.get("password", "")
        self.information = scenario.get("information", {})
        self.config = scenario.get("config", {})
        self.device_key = scenario.get("deviceKey", "")
        self.records = [dict(r) for r in scenario.get("records", [])]
        start = int(scenario.get("generateFrom", 1646453229000))
        for n in range(int(scenario.get("generate", 0))):
            self.records.append({"time": start + 1000 * n, "personId": "1234",
                                 "attendanceId": "1", "isPass": True})
        self.in_time_order = not scenario.get("storedOrder", False)
        if self.in_time_order:
            # A record whose time is no number (a text, or none) is kept first, where it
            # stays whatever is deleted: no time range holds it.
            self.records.sort(key=lambda r: (time_of(r) is not None, time_of(r) or 0))
        # Time ranges are looked up by halving only while every record has a time.
        self.halving = self.in_time_order and all(time_of(r) is not None for r in self.records)
        self.times = [time_of(r) for r in self.records]
        self.grow_every_fetch = int(scenario.get("growEveryFetch", 0))
        self.clockings_on_delete = int(scenario.get("clockingsOnDelete", 0))
        self.live_clockings = 0
        self.back_dated = [int(t) for t in scenario.get("backDatedOnDelete", [])]
        self.deletes = 0
        self.back_dated_at_end = scenario.get("backDatedAtEnd")
        self.stored_after_find = [dict(r) for r in scenario.get("storedAfterFind", [])]
        self.makes_up_on_listing = bool(scenario.get("makesUpOnListing", False))
        self.made_up = 0
        self.terminal_time = int(scenario.get("terminalTime", 1646453229000))
        self.newest = max((t for t in self.times if t is not None), default=start - 1000)
        self.loads_late = any("listedFrom" in r for r in self.records)
        self.finds = 0
        self.max_length = int(scenario.get("maxLength", 50))
        self.end_inclusive = bool(scenario.get("endTimeInclusive", True))
        self.ignores_range = bool(scenario.get("ignoresRange", False))
        self.index_counts = scenario.get("index", "pages")
        self.hides_newest = int(scenario.get("hidesNewest", 0))
        self.persons = [dict(p) for p in scenario.get("persons", [])]
        self.person_total = scenario.get("personTotal")
        self.person_success = bool(scenario.get("personSuccess", True))
        self.faults = scenario.get("faults", {})
        self.counts = {}
        self.lock = threading.Lock()
        self.state_path = state_path
        self.save_state()

    def save_state(self):
        if self.state_path:
            with open(self.state_path + ".new", "w", encoding="utf-8") as file:
                json.dump(self.records, file)
            os.replace(self.state_path + ".new", self.state_path)

    def grow(self):
        for _ in range(self.grow_every_fetch):
            self.newest += 1000
            self.records.append({"time": self.newest, "personId": "1234", "attendanceId": "1",
                                 "isPass": True})
            self.times.append(self.newest)
        if self.grow_every_fetch:
            self.save_state()

    def clock_live(self):
        """A person clocks now: the record is stamped with the terminal's own time."""
        if self.live_clockings >= self.clockings_on_delete:
            return
        self.live_clockings += 1
        self.store({"time": self.terminal_time, "personId": "live-%d" % self.live_clockings,
                    "attendanceId": "1", "isPass": True})
        self.terminal_time += 1000

    def store_back_dated(self):
        """At the n-th delete, a record stamped with the n-th back-dated time comes in."""
        self.deletes += 1
        if self.deletes <= len(self.back_dated):
            self.store({"time": self.back_dated[self.deletes - 1],
                        "personId": "back-%d" % self.deletes, "attendanceId": "1",
                        "isPass": True})

    def store_after_find(self):
        """The records due once the terminal has answered its current find come in."""
        for due in [r for r in self.stored_after_find if r["find"] == self.finds]:
            self.store({"time": int(due["time"]), "personId": due["personId"],
                        "attendanceId": "1", "isPass": True})

    def make_up(self):
        """A record of a new person, stamped a second before the oldest record held."""
        if not self.makes_up_on_listing:
            return
        self.made_up += 1
        oldest = min((t for t in self.times if t is not None), default=self.terminal_time)
        self.store({"time": oldest - 1000, "personId": "made-up-%d" % self.made_up,
                    "attendanceId": "1", "isPass": True})

    def store(self, record):
        place = (bisect.bisect_right(self.times, record["time"]) if self.halving
                 else len(self.records))
        self.records.insert(place, record)
        self.times.insert(place, record["time"])
        self.save_state()

    def loaded(self, records):
        """Of `records`, those the terminal has loaded by its current find."""
        if not self.loads_late:
            return records
        return [r for r in records if r.get("listedFrom", 1) <= self.finds]

    def inside(self, t, start, end):
        return t is not None and start <= t and (t <= end if self.end_inclusive else t < end)

    def slice_of(self, start, end):
        """Records in time order: where the range begins and ends in them."""
        first = bisect.bisect_left(self.times, start)
        last = (bisect.bisect_right(self.times, end) if self.end_inclusive
                else bisect.bisect_left(self.times, end))
        return first, max(first, last)

    def in_range(self, start, end):
        if self.halving:
            first, last = self.slice_of(start, end)
            return self.records[first:last]
        return [r for r in self.records if self.inside(time_of(r), start, end)]

    def delete_range(self, start, end):
        if self.halving:
            first, last = self.slice_of(start, end)
            kept = self.records[:first] + self.records[last:]
        else:
            kept = [r for r in self.records if not self.inside(time_of(r), start, end)]
        if len(kept) != len(self.records):
            self.records = kept
            self.times = [time_of(r) for r in kept]
            self.save_state()

    def fault(self, key):
        fault = self.faults.get(key)
        self.counts[key] = self.counts.get(key, 0) + 1
        if not fault:
            return None
        first = fault.get("from", 1)
        times = fault.get("times")
        seen = self.counts[key]
        if seen < first or (times is not None and seen >= first + times):
            return None
        return fault
