"""The service cloud_sim.py serves, set up from its scenario (described there): the accounts,
the clockings, the jobs and employees, the rostering, asset registry and push peers beside it,
the request log, the state file and the faults the scenario asks for."""
import base64
import itertools
import json
import os
import threading
import urllib.parse
import xml.etree.ElementTree as ElementTree

DEFAULT_SUBSCRIPTION = {
    "Status": {"DateStamp": "2025-01-01T09:00:00", "StatusCode": 200, "Information": "OK"},
    "Organisation": {
        "TradingName": "Test%20Site",
        "AccountHolder": "Pat%20Owner",
        "SubscriptionExpires": "2026-12-31",
        "GraceDays": 14,
        "MaxLoginUsers": 5,
        "MaxTimeClocks": 3,
        "IsActive": True,
        "IsTrial": False,
    },
}


def generated_job(number):
    return {"JobID": "J%d" % number, "JobName": "Job %d" % number, "JobNumber": str(number),
            "JobActivityLevel": 2, "JobStatus": "Active"}


def generated_timestamp(number):
    return {
        "TimeStampID": "TS%d" % number,
        "Direction": "I" if number % 2 else "O",
        "Date": "2024-03-05T00:00:00",
        "Time": "%02d:%02d:00" % (number // 60 % 24, number % 60),
        "ExternalID": "0001.0002",
        "Employee": {"EmployeeCardNumber": str(1000 + number), "EmployeeGUID": "G%d" % number},
        "JobCostings": [],
        "Notes": "",
        "GPSLocation": "-1 -1",
        "LastModifiedUTC": "2024-03-05T08:30:00Z",
    }


def generated_v1_timestamp(number):
    return {"Id": number, "CardNumber": str(1000 + number % 9000),
            "Direction": "I" if number % 2 else "O", "Date": "2024-03-05",
            "Time": "%02d:%02d:00" % (number // 60 % 24, number % 60)}


def v1_key(value):
    """How the service knows a version-1 clocking by its "Id": a whole number, whether written
    as a number or as its digits; any other value only as itself (7.5 is not 8)."""
    if isinstance(value, int) and not isinstance(value, bool):
        return value
    if isinstance(value, str) and value.strip().lstrip("+-").isdigit():
        return int(value)
    return json.dumps(value)


def foreign_timestamp(number):
    """A clocking the service never listed, in both versions' form."""
    stamp = generated_timestamp(number)
    stamp["TimeStampID"] = "F%d" % number
    stamp["Id"] = 900000 + number
    return stamp


class Service:
    def __init__(self, scenario, log_path):
        self.scenario = scenario
        self.log_path = log_path
        self.lock = threading.Lock()
        self.fault_uses = {}
        self.path_uses = {}
        stamps = list(scenario.get("timeStamps", []))
        first = len(stamps) + 1
        stamps += [generated_timestamp(n) for n in
                   range(first, first + scenario.get("generateTimeStamps", 0))]
        # Insertion-ordered: the unprocessed clockings in the order the service lists them.
        self.unprocessed = {str(stamp.get("TimeStampID")): stamp for stamp in stamps}
        self.next_stamp = len(stamps) + 1
        # The copies held right behind a clocking under its name, each one clocking more.
        self.copies_behind = {str(key): int(n)
                              for key, n in scenario.get("copyBehind", {}).items()}
        # The clockings held twice under one name, listed once, whose acknowledgement takes both.
        self.counted_twice = set(str(key) for key in scenario.get("countedTwice", []))
        v1_stamps = list(scenario.get("v1TimeStamps", []))
        first = len(v1_stamps) + 1
        v1_stamps += [generated_v1_timestamp(n) for n in
                      range(first, first + scenario.get("generateV1TimeStamps", 0))]
        # A clocking without an "Id" is known by its place in the list alone.
        self.v1_unprocessed = {v1_key(stamp["Id"]) if "Id" in stamp else "#%d" % place: stamp
                               for place, stamp in enumerate(v1_stamps)}
        self.processed = {}
        self.list_requests = 0
        self.edited = set()
        self.uploaded = []
        jobs = list(scenario.get("jobs", []))
        first = len(jobs) + 1
        self.jobs = jobs + [generated_job(n) for n in
                            range(first, first + scenario.get("generateJobs", 0))]
        self.updated_jobs = []
        self.job_costings = []
        self.uploaded_employees = []
        self.roster_imported = []
        self.posted_assets = []
        self.write_state()

    def write_state(self):
        state = {"unprocessedCount": self.held(),
                 "processedCount": len(self.processed), "uploaded": self.uploaded,
                 "jobs": self.jobs, "updatedJobs": self.updated_jobs,
                 "jobCostings": self.job_costings, "uploadedEmployees": self.uploaded_employees,
                 "rosterImported": self.roster_imported,
                 "postedAssets": self.posted_assets}
        with open(self.log_path + ".state.tmp", "w", encoding="utf-8") as file:
            json.dump(state, file)
        os.replace(self.log_path + ".state.tmp", self.log_path + ".state")

    def held(self):
        """The unprocessed clockings held, each copy behind one counted."""
        return (len(self.unprocessed) + len(self.v1_unprocessed) +
                sum(self.copies_behind.values()) +
                sum(1 for key in self.counted_twice if key in self.unprocessed))

    def shown(self, listing, request):
        """The unprocessed clockings of `listing` that list request `request` (from 0) gives."""
        scripted = self.scenario.get("listings", [])
        names = scripted[request] if request < len(scripted) else None
        if names is None:
            return [item for key, stamp in listing.items()
                    for item in [(key, stamp)] * (1 + self.copies_behind.get(str(key), 0))]
        names = set(str(name) for name in names)
        return [(key, stamp) for key, stamp in listing.items() if str(key) in names]

    def page_of(self, listing):
        shown = self.shown(listing, self.list_requests)
        self.list_requests += 1
        size = self.scenario.get("pageSize", len(shown))
        repeats = self.scenario.get("repeatInPage", {})
        twins = self.scenario.get("twinInPage", {})
        page = []
        edits = self.scenario.get("editAfterListing", {})
        for key, stamp in list(itertools.islice(shown, size)):
            page += [stamp] * int(repeats.get(str(key), 1))
            if str(key) in twins:
                page.append(dict(stamp, **twins[str(key)]))
            if str(key) in edits and key not in self.edited:
                self.edited.add(key)
                listing[key] = dict(stamp, **edits[str(key)])
        return page

    def mark_processed(self, key, listing):
        if self.scenario.get("ignoreAcks") or key not in listing:
            return None
        if self.copies_behind.get(str(key), 0) > 0:
            self.copies_behind[str(key)] -= 1
            return listing[key]
        stamp = listing.pop(key)
        self.processed[key] = stamp
        return stamp

    def acknowledge(self, body, listing, key_name, key_type, fault):
        fault = fault or {}
        entries = json.loads(body or b"[]")
        acknowledged = []
        for entry in entries[:fault.get("markOnly", len(entries))]:
            key = key_type(entry.get(key_name))
            stamp = self.mark_processed(key, listing)
            if stamp is None and self.scenario.get("ignoreAcks"):
                stamp = listing.get(key)
            if stamp is not None:
                acknowledged.append(stamp)
        self.write_state()
        echoed = acknowledged[:fault.get("echoOnly", len(acknowledged))]
        return echoed + [foreign_timestamp(number)
                         for number in range(1, fault.get("echoForeign", 0) + 1)]

    def upload(self, body):
        entries = json.loads(body or b"[]")
        self.uploaded += entries
        self.write_state()
        return [{"Id": len(self.uploaded) - len(entries) + index + 1,
                 "CardNumber": entry.get("CardNumber", ""),
                 "Direction": entry.get("Direction", "")}
                for index, entry in enumerate(entries)]

    def job_page(self, query):
        values = urllib.parse.parse_qs(query, keep_blank_values=True)
        levels = values.get("JobActivityLevel", [""])[0].split(",")
        page = int(values.get("Page", ["1"])[0])
        size = self.scenario.get("jobPageSize", 100)
        listed = [job for job in self.jobs if str(job.get("JobActivityLevel")) in levels
                  or job.get("JobActivityLevel") == ""]
        return 200, listed[(page - 1) * size:page * size]

    def employee_page(self, query):
        values = urllib.parse.parse_qs(query, keep_blank_values=True)
        page = int(values.get("Page", ["1"])[0])
        size = self.scenario.get("employeePageSize", 100)
        listed = self.scenario.get("employees", [])
        return 200, {"Employees": listed[(page - 1) * size:page * size]}, {
            "X-Page-Size": str(size), "X-Total-Count": str(len(listed))}

    def store_with_ids(self, body, stored, id_key, prefix):
        entries = json.loads(body or b"[]")
        for entry in entries:
            stored.append(entry)
            if not entry.get(id_key):
                entry[id_key] = "%s%d" % (prefix, len(stored))
        self.write_state()
        return 200, entries

    def answer_master_data(self, method, resource, query, body):
        if method == "GET" and resource == "JobCostings/ArchiveActiveJobs":
            for job in self.jobs:
                job["JobStatus"] = "Archived"
            self.write_state()
            return 200, {}
        if method == "POST" and resource == "JobCostings/UpdateJobs":
            self.updated_jobs += json.loads(body or b"[]")
            self.write_state()
            return 200, []
        if method == "GET" and resource == "JobCostings/JobCostings":
            return self.job_page(query)
        if method == "POST" and resource == "JobCostings/JobCostings":
            return self.store_with_ids(body, self.job_costings, "JobID", "J")
        if method == "GET" and resource == "Employees/Employees":
            return self.employee_page(query)
        if method == "POST" and resource == "Employees/Employees":
            return self.store_with_ids(body, self.uploaded_employees, "EmployeeID", "E")
        return None

    def roster_import(self, headers, body):
        """The contact import: the page-size probe or one page of employees."""
        if headers.get("authorization") not in self.scenario.get("keys", ["K"]):
            return 401, {"Message": "Authorization has been denied for this request."}
        page_size = {"X-Page-Size": str(self.scenario.get("rosterPageSize", 50))}
        employees = json.loads(body or b"{}").get("Employees", [])
        refused = self.scenario.get("rosterRefusedCards", [])
        rows = []
        with self.lock:
            for employee in employees:
                card = employee.get("EmployeeCardNumber", "")
                row = dict(employee)
                if card in refused:
                    row["Error"] = {"ErrorCode": "DUP", "Value": card,
                                    "Reason": "Card%20in%20use"}
                else:
                    self.roster_imported.append(employee)
                rows.append(row)
            self.write_state()
        return 200, {"Employees": rows}, page_size

    def asset_registry(self, method, resource, query, body, headers):
        """The back office's asset registry."""
        user = self.scenario.get("backofficeUser", "U")
        password = self.scenario.get("backofficePassword", "P")
        expected = "Basic " + base64.b64encode(("%s:%s" % (user, password)).encode()).decode()
        if headers.get("Authorization") != expected:
            return 401, {"Message": "Authorization has been denied for this request."}
        if method == "GET" and resource == "Ping":
            return 200, {}
        if method == "GET" and resource == "GetAsset":
            serial = urllib.parse.parse_qs(query).get("SerialNumber", [""])[0]
            asset = self.scenario.get("assets", {}).get(serial)
            return (200, {"Asset": asset}) if asset is not None else (404, {})
        if method == "POST" and resource == "PostAssets":
            with self.lock:
                self.posted_assets += json.loads(body or b"[]")
                self.write_state()
            return 200, {}
        if method == "GET" and resource == "GetModels":
            return 200, self.scenario.get("models", [])
        return 404, {"Message": "No HTTP resource was found that matches the request URI."}

    def log(self, entry):
        with self.lock, open(self.log_path, "a", encoding="utf-8") as log:
            log.write(json.dumps(entry) + "\n")
            log.flush()

    def fault_for(self, method, path):
        with self.lock:
            seen = {kind: self.path_uses.get(kind, 0) for kind in (path, (method, path))}
            for kind, count in seen.items():
                self.path_uses[kind] = count + 1
            for index, fault in enumerate(self.scenario.get("faults", [])):
                if fault.get("path", path) != path or fault.get("method", method) != method:
                    continue
                if seen[(method, path) if "method" in fault else path] < fault.get("after", 0):
                    continue
                used = self.fault_uses.get(index, 0)
                if "times" in fault and used >= fault["times"]:
                    continue
                self.fault_uses[index] = used + 1
                return fault
        return None

    def key_accepted(self, query):
        keys = urllib.parse.parse_qs(query, keep_blank_values=True).get("API_key", [])
        return len(keys) == 1 and keys[0] in self.scenario.get("keys", ["K"])

    def push_answer(self, path, query):
        """The status and text of the push interface's answer."""
        values = urllib.parse.parse_qs(query, keep_blank_values=True)
        tenant = (values.get("ConsumerKey", []), values.get("ConsumerSecrete", []))
        if tenant != ([self.scenario.get("consumerKey", "CK")],
                      [self.scenario.get("consumerSecret", "CS")]):
            return 401, "Tenant Not Found"
        if path == "/GetTenantSummary.aspx":
            return 200, "<TenantSummary><Status>Active</Status></TenantSummary>"
        if path == "/GetTCDSummary.aspx":
            serial = values.get("Param", [""])[0]
            if serial in self.scenario.get("tcdSerials", []):
                return 200, "<TCDSummary><SerialNumber>%s</SerialNumber></TCDSummary>" % serial
            return 200, "TCD Not Found"
        params = values.get("Param", [])
        try:
            document = ElementTree.fromstring(params[0])
        except (IndexError, ElementTree.ParseError):
            return 400, "Bad Param"
        if document.tag != "Transactions":
            return 400, "Bad Param"
        return 200, self.scenario.get("pushReply", "OK")

    def answer(self, method, path, query, body, headers, fault=None):
        """The status and body of the service's answer, and further headers; `fault` shapes
        an acknowledgement."""
        if method == "GET" and path in ("/GetTenantSummary.aspx", "/StaffClockingRecords.aspx",
                                        "/GetTCDSummary.aspx"):
            return self.push_answer(path, query)
        registry = "/AssetRegistry_REST_API/rest/APIv1/"
        if path.startswith(registry):
            return self.asset_registry(method, path[len(registry):], query, body, headers)
        if not self.key_accepted(query):
            return 401, {"Message": "Authorization has been denied for this request."}
        if method == "POST" and path == "/ShiftharborV1/rest/Contacts/Employees":
            return self.roster_import(headers, body)
        parts = path.split("/")
        if len(parts) < 5 or parts[1] not in ("APIv1", "APIv2") or parts[2] != "rest":
            return 404, {"Message": "No HTTP resource was found that matches the request URI."}
        resource = "/".join(parts[3:])
        if method == "GET" and resource == "Account/GetStatus":
            if "statusReply" in self.scenario:
                return 200, self.scenario["statusReply"]
            with self.lock:
                held = self.held()
                if self.scenario.get("statusCountsListing"):
                    held = sum(len(self.shown(listing, self.list_requests))
                               for listing in (self.unprocessed, self.v1_unprocessed))
            return 200, {"PendingClockingRecords": self.scenario.get("pendingClockingRecords", held)}
        if method == "GET" and resource == "Account/GetSubscription":
            return 200, self.scenario.get("subscription", DEFAULT_SUBSCRIPTION)
        with self.lock:
            if parts[1] == "APIv2":
                answer = self.answer_master_data(method, resource, query, body)
                if answer is not None:
                    return answer
            return self.answer_timesheets(method, parts[1], resource, body, fault)

    def answer_timesheets(self, method, version, resource, body, fault):
        if version == "APIv1":
            if method == "GET" and resource == "Timesheets/GetTimeStamps":
                return 200, self.page_of(self.v1_unprocessed)
            if method == "POST" and resource == "Timesheets/UpdateTimeStamps":
                return 200, self.acknowledge(body, self.v1_unprocessed, "Id", v1_key, fault)
        else:
            if method == "GET" and resource == "Timesheets/TimeStamps":
                for _ in range(self.scenario.get("refill", 0)):
                    stamp = generated_timestamp(self.next_stamp)
                    self.next_stamp += 1
                    self.unprocessed[stamp["TimeStampID"]] = stamp
                return 200, self.page_of(self.unprocessed)
            if method == "POST" and resource == "Timesheets/TimeStamps":
                return 200, self.acknowledge(body, self.unprocessed, "TimeStampID", str, fault)
            if method == "POST" and resource == "Timesheets/UpdateTimeStamps":
                return 200, self.acknowledge(body, self.unprocessed, "TimeStampID", str, fault)
            if method == "POST" and resource == "Timesheets/RawTimeStamps":
                return 200, self.upload(body)
        return 404, {"Message": "No HTTP resource was found that matches the request URI."}
