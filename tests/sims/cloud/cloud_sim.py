#!/usr/bin/env python3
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
  v1TimeStamps            version-1 clocking objects, each with its "Id" (a whole number as a
                          rule; any other value, or none, is listed as given and acknowledged
                          only by that same value)
  generateV1TimeStamps    that many more version-1 clockings made up by the simulator
  pageSize                how many unprocessed clockings one list request gives at most
                          (default: all of them)
  repeatInPage            {"<TimeStampID or Id>": n}: a list request that gives the clocking
                          lists it n times, one after the other
  twinInPage              {"<TimeStampID or Id>": {members}}: a list request that gives the
                          clocking lists right after it a second clocking of the same name, the
                          clocking with these members changed (a service that numbers two
                          clockings alike); acknowledging the name marks both processed
  copyBehind              {"<TimeStampID or Id>": n}: the service holds n copies of the
                          clocking right behind it, alike in every field, each one clocking
                          more that it counts and lists where it stands; acknowledging the name
                          marks one of them processed at a time, the clocking itself last
  countedTwice            ["<TimeStampID>", ...]: the service holds each of these clockings
                          twice under its name and counts both, but lists it once; acknowledging
                          the name marks both processed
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
  answerLayout            how the service writes the JSON it builds: "compact" (the default),
                          "spaced" (a blank after each comma and colon) or "pretty" (members
                          on lines of their own, indented)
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
import http.server
import json
import os
import ssl
import sys
import time
import urllib.parse

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import sim_control  # noqa: E402
from cloud_service import Service  # noqa: E402


def handler_class(service):
    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, format, *args):
            pass

        def send(self, status, body, headers=None):
            if not isinstance(body, (bytes, str)):
                layout = service.scenario.get("answerLayout", "compact")
                if layout == "pretty":
                    body = json.dumps(body, indent=2)
                elif layout == "spaced":
                    body = json.dumps(body, separators=(", ", ": "))
                else:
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
