"""The clock r7_clock_sim.py serves: the clockings, employees, jobs, relay events and firmware
image it holds, set up from the scenario (described there), and the faults the scenario plans
for its requests."""
import collections
import json
import threading


def clocking_id(clocking):
    """The "ID" of a clocking held; None for one without, or for a value that is no object."""
    return clocking.get("ID") if isinstance(clocking, dict) else None


class Clock:
    def __init__(self, scenario):
        self.user = scenario.get("user", "admin")
        self.password = scenario.get("password", "")
        self.poll = scenario.get("poll", {})
        # A clock always knows its firmware and serial number, and says them unless the
        # scenario gives its answers whole.
        self.version = scenario.get("version", {"Model": "R7", "Serial": "R7SIM1",
                                                "Firmware": "1.0.0"})
        self.config = scenario.get("config", {"Serial": "R7SIM1"})
        # In the order they were clocked, each under a key of its own; the keys of each ID.
        self.clockings = collections.OrderedDict()
        self.keys_of = collections.defaultdict(list)
        # The JSON text of each clocking held as the clock writes it, by the clocking's id().
        self.texts = {}
        for clocking in scenario.get("clockings", []):
            self.hold(clocking)
        if "clockingsFile" in scenario:
            with open(scenario["clockingsFile"], "rb") as file:
                for line in file.read().splitlines():
                    clocking = json.loads(line.decode("utf-8", "surrogateescape"))
                    self.texts[id(clocking)] = line
                    self.hold(clocking)
        for n in range(1, int(scenario.get("generate", 0)) + 1):
            self.hold({"ID": "g%d" % n, "Direction": "I", "CardID": str(1000 + n % 500),
                       "DateTime": "2022-03-05T14:%02d:%02d" % (n // 60 % 60, n % 60),
                       "Level1": "", "Level2": "", "Level3": "", "Level4": ""})
        self.employees = collections.OrderedDict()
        for employee in scenario.get("employees", []):
            self.employees[employee["CardID"]] = employee
        for n in range(1, int(scenario.get("generateEmployees", 0)) + 1):
            self.employees[str(n)] = {"CardID": str(n), "FirstName": "First%d" % n,
                                      "LastName": "Last%d" % n, "Message": ""}
        self.jobs = collections.OrderedDict()
        for job in scenario.get("jobs", []):
            self.jobs[job["JobID"]] = job
        self.relay_events = list(scenario.get("relayEvents", []))
        self.relay_page_size = scenario.get("relayPageSize")
        self.image = b"" if scenario.get("image") else None
        self.firmware_reply = scenario.get("firmwareReply", {"ValidationErrors": ""})
        self.repeat_in_page = scenario.get("repeatInPage", {})
        self.deletes_one_of = set(scenario.get("deletesOneOf", []))
        self.lists_last_cleared_again = int(scenario.get("listsLastClearedAgain", 0))
        # The clockings the last delete took that the next listing shows once more.
        self.cleared_lagging = []
        self.refill = int(scenario.get("refill", 0))
        self.refilled = 0
        self.clocked_on_at_poll = int(scenario.get("clockedOnAtPoll", 0))
        self.clocked_on = 0
        self.leave_out = scenario.get("leaveOut", [])
        self.left_out_uncounted = bool(scenario.get("leftOutUncounted", False))
        self.polls = 0
        # The IDs whose delete the clock answered and did not carry out, left out of its
        # listings until the next poll.
        self.hidden_until_poll = set()
        self.faults = scenario.get("faults", {})
        self.counts = {}
        self.lock = threading.Lock()

    def uncounted(self):
        """How many clockings held the count after the latest poll leaves out."""
        if not self.left_out_uncounted or not 0 < self.polls <= len(self.leave_out):
            return 0
        left_out = set(self.leave_out[self.polls - 1])
        return sum(1 for c in self.clockings.values() if clocking_id(c) in left_out)

    def clock_on_at_poll(self):
        """Adds the clockings made since the last poll, each of a card of its own."""
        for _ in range(self.clocked_on_at_poll):
            self.clocked_on += 1
            self.hold({"ID": "p%d" % self.clocked_on, "Direction": "I",
                       "CardID": str(5000 + self.clocked_on),
                       "DateTime": "2022-03-07T08:%02d:00" % (self.clocked_on % 60)})

    def hold(self, clocking):
        key = object()
        self.clockings[key] = clocking
        # A clocking no clear can name stays held under no ID.
        if clocking_id(clocking) not in (None, ""):
            self.keys_of[clocking_id(clocking)].append(key)

    def delete(self, clocking_id):
        keys = self.keys_of.pop(clocking_id, [])
        if clocking_id in self.deletes_one_of and len(keys) > 1:
            self.keys_of[clocking_id] = keys[1:]
            keys = keys[:1]
        for key in keys:
            self.texts.pop(id(self.clockings[key]), None)
            del self.clockings[key]

    def page_text(self, listed):
        return b'{"Clockings":[' + b",".join(
            self.texts.get(id(c)) or json.dumps(c).encode() for c in listed) + b"]}"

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

