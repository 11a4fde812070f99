#!/usr/bin/env python3
# One program, as the service is one peer: its resources share the accounts, the clockings and
# the request log, so the simulator stays in one file.
"""A simulator of the Tempovant Live cloud service for tests: HTTPS on 127.0.0.1 with a free
port, which it prints on standard output, using the certificate and key it is given. Started
with --control alone, it serves test after test of one test program (see sim_control.py).

It answers the REST resources of both interface versions under /APIv1/rest and /APIv2/rest,
checking the account key of the query parameter API_key against the accepted keys (a wrong or
missing key gets status 401). Every request is appended to --log as one JSON line: method,
request line, path, raw query, headers in order, body and the decoded query parameter Param
(empty when absent), flushed before the answer.

It answers the rostering service's contact import, POST /ShiftharborV1/rest/Contacts/Employees
with the key in API_key and in the header "authorization": an empty object is the page-size
probe; a page of Employees gets one result row per employee (an Error for a refused card) and
is stored ("rosterImported"). Both answers carry X-Page-Size.

It answers the back office's asset registry under /AssetRegistry_REST_API/rest/APIv1 (Ping,
GetAsset?SerialNumber=, PostAssets, GetModels), with HTTP basic authentication (401 without the
right user and password); a posted asset is stored ("postedAssets").

It also answers the push interface: GET /GetTenantSummary.aspx and GET
/StaffClockingRecords.aspx, each with the tenant's ConsumerKey and ConsumerSecrete in the
query (a wrong pair gets 401 "Tenant Not Found"). The push carries the Transactions document
in Param: a well-formed document gets 200 and the text of "pushReply", anything else 400
"Bad Param". GET /GetTCDSummary.aspx, with the same pair, looks up the clock serial number
in Param: a serial of "tcdSerials" gets 200 with a summary naming it, any other 200 "TCD Not
Found".

The clockings the service holds live in a server-side set: a list request gives the
unprocessed ones in order, up to the page size; an acknowledgement marks the ones it names
processed, so they are not listed again; an upload stores the clockings it carries and
echoes them. Archiving the active jobs marks every job "Archived"; the job upload stores the
jobs it carries ("updatedJobs"); the job-costing and employee uploads store their entries
("jobCostings", "uploadedEmployees") and echo them, each with an identifier the service gave
where the entry had none. After every change the state is written to the --log path with ".state"
appended: {"unprocessedCount": n, "processedCount": n, "uploaded": [objects]}.

--scenario names a JSON file:
  keys                    accepted API keys (default ["K"])
  pendingClockingRecords  the account status value (default: the unprocessed clockings held)
  statusReply             a raw body for GetStatus in place of the built one
  subscription            the subscription reply object (default: an active paid account)
  timeStamps              version-2 timestamp objects the service holds, all unprocessed at
                          the start, each with its "TimeStampID"
  generateTimeStamps      that many more timestamps made up by the simulator (TS1, TS2 ...)
  v1TimeStamps            version-1 clocking objects, each with its numeric "Id"
  generateV1TimeStamps    that many more version-1 clockings made up by the simulator
  pageSize                how many unprocessed clockings one list request gives at most
                          (default: all of them)
  repeatInPage            {"<TimeStampID or Id>": n}: a list request that gives the clocking
                          lists it n times, one after the other
  twinInPage              {"<TimeStampID or Id>": {members}}: a list request that gives the
                          clocking lists right after it a second clocking of the same name, the
                          clocking with these members changed (a service that numbers two
                          clockings alike); acknowledging the name marks both processed
  editAfterListing        {"<TimeStampID or Id>": {members}}: once a list request has given the
                          clocking, the service holds it with these members changed (a
                          supervisor corrects it), so later list requests give it edited
  refill                  every version-2 list request first adds that many new timestamps
                          made up by the simulator: a service clocked on faster than it is read
  ignoreAcks              acknowledgements are answered as usual but mark nothing processed
  listings                one entry for each list request in turn (both versions): null for
                          the usual list, or the names (TimeStampID or Id) of the unprocessed
                          clockings that list gives; it leaves the others out though the
                          service still holds them. List requests past the end are usual
  statusCountsListing     the account status counts only the unprocessed clockings the next
                          list request gives (a service that loses sight of some clockings for
                          a while, in its count as in its list)
  jobs                    job objects the service holds ("JobID", "JobName", "JobNumber",
                          "JobActivityLevel", "JobStatus"), listed by activity level
  generateJobs            that many more jobs of level 2 made up by the simulator (J1, J2 ...)
  jobPageSize             jobs one page of the job list gives at most (default 100)
  employees               employee objects of the employee directory ("EmployeeGUID",
                          "EmployeeFirstName", "EmployeeLastName", "EmployeeCardNumber",
                          "EmployeeStatus"), listed in pages with the headers X-Page-Size and
                          X-Total-Count
  employeePageSize        employees one page gives at most (default 100)
  rosterPageSize          the X-Page-Size the rostering service's contact import names
                          (default 50)
  rosterRefusedCards      card numbers the contact import refuses, each with a result row
                          whose Error names the card
  backofficeUser          the asset registry's user for basic authentication (default "U")
  backofficePassword      its password (default "P")
  assets                  the registry's assets by serial number, each an object of texts
  models                  the registry's model objects ("Name", "Description")
  consumerKey             the push tenant's key (default "CK")
  consumerSecret          the push tenant's secret (default "CS")
  tcdSerials              the clock serial numbers the serial lookup knows
  pushReply               the answer to a well-formed push (default "OK"); a JSON object
                          such as {"Saved": 1} is sent as its JSON text
  faults                  a list of fault knobs, each for one "path" (every path when absent)
                          and one "method" (every method when absent), after its first
                          "after" such requests (default 0) and for the next "times" requests
                          (every request when absent):
                          "status" and "body" (a fixed answer), "emptyBody" (the status with
                          no body), "bodyBytes" (the status, 200 when absent, with a body of
                          that many bytes of JSON white space, sent until the client hangs up), "close" (close without any answer), "delayMs" (wait
                          before answering, then answer as usual);
                          "apply" (the service carries the request out first; "delayMs" and
                          "close" then hold back or drop the answer to a request applied,
                          and "status" answers it with that status and "body" instead);
                          for an acknowledgement: "markOnly" (only its first n clockings are
                          marked processed), "echoOnly" (only the first n of those marked are
                          echoed), "echoForeign" (n clockings that were never sent, F1, F2
                          ..., are added to the echo)
"""

import argparse
import base64
import http.server
import itertools
import json
import os
import ssl
import sys
import threading
import time
import urllib.parse
import xml.etree.ElementTree as ElementTree

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import sim_control  # noqa: E402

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
        v1_stamps = list(scenario.get("v1TimeStamps", []))
        first = len(v1_stamps) + 1
        v1_stamps += [generated_v1_timestamp(n) for n in
                      range(first, first + scenario.get("generateV1TimeStamps", 0))]
        self.v1_unprocessed = {int(stamp["Id"]): stamp for stamp in v1_stamps}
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
        state = {"unprocessedCount": len(self.unprocessed) + len(self.v1_unprocessed),
                 "processedCount": len(self.processed), "uploaded": self.uploaded,
                 "jobs": self.jobs, "updatedJobs": self.updated_jobs,
                 "jobCostings": self.job_costings, "uploadedEmployees": self.uploaded_employees,
                 "rosterImported": self.roster_imported,
                 "postedAssets": self.posted_assets}
        with open(self.log_path + ".state.tmp", "w", encoding="utf-8") as file:
            json.dump(state, file)
        os.replace(self.log_path + ".state.tmp", self.log_path + ".state")

    def shown(self, listing, request):
        """The unprocessed clockings of `listing` that list request `request` (from 0) gives."""
        scripted = self.scenario.get("listings", [])
        names = scripted[request] if request < len(scripted) else None
        if names is None:
            return list(listing.items())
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
                held = len(self.unprocessed) + len(self.v1_unprocessed)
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
                return 200, self.acknowledge(body, self.v1_unprocessed, "Id", int, fault)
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


def handler_class(service):
    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, format, *args):
            pass

        def send(self, status, body, headers=None):
            if not isinstance(body, (bytes, str)):
                body = json.dumps(body, separators=(",", ":"))
            if isinstance(body, str):
                body = body.encode("utf-8")
            self.send_response(status)
            self.send_header("Content-Type", "application/json; charset=utf-8")
            self.send_header("Content-Length", str(len(body)))
            for name, value in (headers or {}).items():
                self.send_header(name, value)
            self.end_headers()
            self.wfile.write(body)

        def send_filler(self, status, size):
            self.send_response(status)
            self.send_header("Content-Type", "application/json; charset=utf-8")
            self.send_header("Content-Length", str(size))
            self.end_headers()
            chunk = b" " * 65536
            try:
                for start in range(0, size, len(chunk)):
                    self.wfile.write(chunk[:min(len(chunk), size - start)])
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                self.close_connection = True

        def handle_any(self):
            url = urllib.parse.urlsplit(self.path)
            length = int(self.headers.get("Content-Length", "0") or "0")
            body = self.rfile.read(length) if length else b""
            service.log({
                "method": self.command,
                "requestLine": self.requestline,
                "path": url.path,
                "query": url.query,
                "headers": [[name, value] for name, value in self.headers.items()],
                "body": body.decode("utf-8", "replace"),
                "param": urllib.parse.parse_qs(url.query, keep_blank_values=True)
                .get("Param", [""])[0],
            })
            fault = service.fault_for(self.command, url.path)
            if fault and fault.get("apply"):
                answer = service.answer(self.command, url.path, url.query, body, self.headers,
                                        fault)
                if "delayMs" in fault:
                    # The answer held back after the request was carried out is the fault the
                    # test asked for: the pause is the service's behaviour.
                    time.sleep(fault["delayMs"] / 1000.0)
                if fault.get("close"):
                    self.close_connection = True
                    return
                if "status" in fault:
                    self.send(fault["status"], fault.get("body", b""))
                    return
                self.send(*answer)
                return
            if fault and "delayMs" in fault:
                # A slow service is the fault the test asked for: the pause is its behaviour.
                time.sleep(fault["delayMs"] / 1000.0)
            if fault and fault.get("close"):
                self.close_connection = True
                return
            if fault and "bodyBytes" in fault:
                self.send_filler(fault.get("status", 200), fault["bodyBytes"])
                return
            if fault and fault.get("emptyBody"):
                self.send(fault.get("status", 200), b"")
                return
            if fault and "status" in fault:
                self.send(fault["status"], fault.get("body", b""))
                return
            self.send(*service.answer(self.command, url.path, url.query, body, self.headers,
                                      fault))

        do_GET = handle_any
        do_POST = handle_any
        do_PUT = handle_any
        do_DELETE = handle_any

    return Handler


def serve(options):
    scenario = {}
    if options.scenario:
        with open(options.scenario, encoding="utf-8") as file:
            scenario = json.load(file)
    service = Service(scenario, options.log)
    server = sim_control.TrackedThreadingHTTPServer(("127.0.0.1", 0), handler_class(service))
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(options.cert, options.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    return [server], str(server.server_address[1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--scenario")
    return sim_control.run(parser, serve)


if __name__ == "__main__":
    sys.exit(main())
