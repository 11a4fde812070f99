#!/usr/bin/env python3
"""A simulated R7-series time clock: its HTTP API with JSON bodies, written from the clock's
description, on 127.0.0.1 and a free port, which it prints as its first line. Started with
--control alone, it serves test after test of one test program (see sim_control.py).

The scenario file (JSON, --scenario) sets the clock up:
  "user", "password"   the web login; a request with any other Basic credential gets 403 and
                       an empty body
  "poll", "version", "config"
                       the objects GET /API/Poll, /API/Version and /API/Config answer; a clock
                       always says its firmware and serial number, so without the scenario's
                       the version is {"Model": "R7", "Serial": "R7SIM1", "Firmware": "1.0.0"}
                       and the settings {"Serial": "R7SIM1"}
  "clockings"          the clockings held, each an object with a string "ID"; two may share
                       one ID (a clock that numbers again), and a clear naming it deletes both
  "clockingsFile"      a file of more clockings held after those, one a line, each as the
                       clock writes it: its JSON text as it stands, whose texts may hold bytes
                       that are not UTF-8 or an escape that is no character; it is listed so,
                       and a clear deletes it when the ID it names, read with its bytes as they
                       are, is the clocking's ID read so. A line may hold a clocking without
                       an "ID", one whose "ID" is empty, or a value that is no object (42,
                       ["x"]): it is listed as it stands, and no clear deletes it
  "generate"           adds that many clockings with IDs "g1", "g2", ...
  "repeatInPage"       {"<ID>": n}: a page that holds the clocking lists it n times, one after
                       the other (a clock that repeats a record in its reply)
  "deletesOneOf"       [IDs]: a clear naming one of these deletes only the first clocking held
                       under it (a clock that holds a copy of a clocking under the same ID as a
                       clocking of its own, counts it, and lists it where it stands)
  "listsLastClearedAgain"  n: after a DELETE that leaves the clock holding no clocking, the
                       next GET /API/Clockings lists the last n clockings it took once more, as
                       they stood (a clock whose listing lags behind its delete), then never
  "refill"             every GET /API/Clockings first adds that many new clockings (IDs "r1",
                       "r2", ...): a clock that is clocked on faster than it is read
  "clockedOnAtPoll"    every GET /API/Poll first adds that many new clockings (IDs "p1",
                       "p2", ...): a clock clocked on between downloads, each of which polls
                       it first
  "leaveOut"           [[IDs], ...]: after the k-th GET /API/Poll (1 first), GET /API/Clockings
                       leaves out the clockings of the k-th list, which the clock still holds
                       and counts (a clock that leaves records out of a listing now and then);
                       after the last list, or before any poll, it leaves out nothing
  "leftOutUncounted"   true: the k-th GET /API/Poll counts none of the k-th list's clockings
                       either (a clock whose listings and counts leave the same records out)
  "employees"          the employees held, objects with a string "CardID" (and "FirstName",
                       "LastName", "Message", "Pin", "Type", "SpecialUser", "RegisteredFingers",
                       "BioTemplates"); "generateEmployees" adds that many with cards "1", "2" ...
  "jobs"               the jobs held, objects with a string "JobID", "Name", "ActivityLevel",
                       "TriggerNext"
GET /API/Employees and /API/Jobs answer pages (?Limit=&Page=) of these lists and 410 "End of
Users to download" with an empty body after the last; GET /API/Employees?CardID= answers that
employee's profile (410 when there is none), with "BioTemplates" only for blnBioTemplates=True.
POST /API/Employees and /API/Jobs add or replace the posted records by key; DELETE
/API/Employees?CardID= and /API/Jobs?JobID= remove them (410 "User missing" or "Job missing"
when absent), /API/Jobs?ActivityLevel=n removes every job of the level. POST /API/UserNotRequired,
/API/UserNotAvailable and DELETE /API/Finger answer 200. POST /API/Model, /API/ActivateRelay,
/API/Time and /API/DaylightSavings answer a JSON body {"Result": "OK"} with the reason phrase
"OK"; a fault's "reason" sets the reason phrase of its answer.
  "relayEvents"        the relay events held (objects with a string "EventID"); DELETE
                       /API/RelayEvents clears them, POST /API/RelayEvents {"RelayEvents": [...]}
                       adds them
  "relayPageSize"      the text of the "X-Page-Size" header of the DELETE answer; no header
                       when absent
  "image"              true when the clock holds a firmware image; PUT /application.bin with
                       Content-Type application/octet-stream stores the body, with the body "{}"
                       deletes it (500 "No file found" when none is held)
  "firmwareReply"      what POST /API/Firmware answers with 200: {"ValidationErrors": text}
                       by default "", or "notJson": true for a body that is not JSON
POST /API/Reset answers 200 to a JSON body; POST /API/Demote answers 200 to {"Method":
"DemoteAll"}, 400 to anything else.
  "faults"             per "METHOD /path": {"status": n, "body": text, "bodyFile": path (the
                       answer's body is the file's bytes as they are: text that need not be
                       UTF-8, or pages larger than a scenario holds), "empty": true,
                       "emptyArray": true, "delay": seconds, "delayAnswer": seconds, "drop": true,
                       "noopClear": true, "hidesUntilPoll": true (with "noopClear": the clock
                       keeps the clockings it answered for, and lists them again only from the
                       next GET /API/Poll on, as one whose delete is lost after its answer),
                       "dropAnswer": true (the request is carried out, then
                       the connection closes without an answer), "answerBody": text (the
                       request is carried out, and a success answer comes with this body,
                       "" for none, in place of its own), "garbage": text (the clock
                       answers those bytes, no HTTP answer at all, and closes the connection), "bodyBytes": n (an answer of
                       that status, 200 by default, whose body is n bytes of blanks, sent in
                       pieces),
                       "from": k (the k-th such request onwards, 1 first), "times": n}
                       "delay" holds the request back before the clock acts on it;
                       "delayAnswer" lets the clock act at once (list a page, clear) and
                       holds back only its answer, as a page already on its way;
                       "drip": {"bytesPerSecond": n, "length": total} sends the answer at that
                       pace, a tenth of it every 100 ms, its body filled with blanks after the
                       JSON to `total` bytes (a clock that keeps just above its client's floor)
Every request is journalled (--journal) as one JSON line: method, raw path with query,
headers in order, raw body (an octet-stream body as its "bodyLength" and "bodySha256" only).
"""
import argparse
import base64
import hashlib
import itertools
import json
import os
import socket
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler
from urllib.parse import parse_qs, urlsplit

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import sim_control  # noqa: E402
from r7_clock_admin import AdminRoutes  # noqa: E402
from r7_clock_state import Clock, clocking_id  # noqa: E402


class Handler(AdminRoutes, BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # Headers and body go out as separate writes; without this each answer waits for the
    # client's delayed acknowledgement.
    disable_nagle_algorithm = True

    # Set for a request whose answer is lost after it was carried out.
    answer_dropped = False
    # The body a success answer carries in place of its own, when a fault says so.
    answer_body = None

    def log_message(self, *args):
        pass

    def journal(self, body):
        entry = {"method": self.command, "path": self.path,
                 "headers": [[k, v] for k, v in self.headers.items()]}
        if self.headers.get("Content-Type") == "application/octet-stream":
            entry["bodyLength"] = len(body)
            entry["bodySha256"] = hashlib.sha256(body).hexdigest()
        else:
            entry["body"] = body.decode("utf-8", "replace")
        with self.server.journal_lock:
            self.server.journal.write(json.dumps(entry) + "\n")
            self.server.journal.flush()

    # The pace of the answer under way, when its fault asked for one.
    drip = None

    def answer(self, status, body=b"", reason=None, headers=()):
        if self.answer_delay:
            self.held_answer = (status, body, reason, headers)
            return
        if self.answer_dropped:
            self.connection.shutdown(socket.SHUT_RDWR)
            self.close_connection = True
            return
        if self.answer_body is not None and 200 <= status < 300:
            body = self.answer_body
        if isinstance(body, (dict, list)):
            body = json.dumps(body).encode()
        elif isinstance(body, str):
            body = body.encode()
        if self.drip:
            body = body.ljust(int(self.drip["length"]), b" ")
        self.send_response(status, reason)
        for name, value in headers:
            self.send_header(name, value)
        if body:
            self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.drip:
            self.send_dripping(body)
        else:
            self.wfile.write(body)

    def answer_long(self, status, size):
        """An answer of `size` bytes of blanks, sent a piece at a time; the client may end it."""
        self.send_response(status)
        self.send_header("Content-Length", str(size))
        self.end_headers()
        piece = b" " * (1 << 20)
        try:
            while size > 0:
                self.wfile.write(piece[:min(size, len(piece))])
                size -= len(piece)
        except OSError:
            # The client gave up, or the serving stopped.
            pass
        self.close_connection = True

    def send_dripping(self, body):
        step = max(1, int(self.drip["bytesPerSecond"]) // 10)
        try:
            for start in range(0, len(body), step):
                self.wfile.write(body[start:start + step])
                # A clock that keeps just above its client's floor is the fault the test asked
                # for: the pace is its behaviour.
                time.sleep(0.1)
        except OSError:
            # The client gave up, or the serving stopped.
            self.close_connection = True

    def authorised(self):
        clock = self.server.clock
        expected = base64.b64encode(("%s:%s" % (clock.user, clock.password)).encode()).decode()
        return self.headers.get("Authorization") == "Basic " + expected

    def handle_any(self):
        self.answer_delay = 0
        self.answer_body = None
        length = int(self.headers.get("Content-Length", 0) or 0)
        body = self.rfile.read(length) if length else b""
        self.journal(body)
        clock = self.server.clock
        split = urlsplit(self.path)
        with clock.lock:
            fault = clock.fault("%s %s" % (self.command, split.path))
        self.drip = (fault or {}).get("drip")
        if fault:
            # A slow clock is the fault the test asked for: the pause is its behaviour.
            time.sleep(fault.get("delay", 0))
            if fault.get("drop"):
                self.connection.shutdown(socket.SHUT_RDWR)
                self.close_connection = True
                return
            if "garbage" in fault:
                self.wfile.write(fault["garbage"].encode("latin-1"))
                self.wfile.flush()
                self.close_connection = True
                return
            if "bodyBytes" in fault:
                self.answer_long(fault.get("status", 200), int(fault["bodyBytes"]))
                return
            if "status" in fault or "body" in fault or "bodyFile" in fault or fault.get("empty"):
                self.answer(fault.get("status", 200), self.fault_body(fault), fault.get("reason"))
                return
        self.answer_dropped = bool(fault and fault.get("dropAnswer"))
        self.answer_body = (fault or {}).get("answerBody")
        if not self.authorised():
            self.answer(403)
            return
        self.answer_delay = (fault or {}).get("delayAnswer", 0)
        with clock.lock:
            self.route(split, body, fault or {})
        if self.answer_delay:
            # An answer held back after the clock acted is the fault the test asked for: the
            # pause is the clock's behaviour.
            time.sleep(self.answer_delay)
            self.answer_delay = 0
            self.answer(*self.held_answer)

    do_GET = do_POST = do_PUT = do_DELETE = handle_any

    @staticmethod
    def fault_body(fault):
        if fault.get("empty"):
            return ""
        if "bodyFile" in fault:
            with open(fault["bodyFile"], "rb") as file:
                return file.read()
        return fault.get("body", "")

    def route(self, split, body, fault):
        clock = self.server.clock
        key = (self.command, split.path)
        query = parse_qs(split.query, keep_blank_values=True)
        if key == ("GET", "/API/Poll"):
            clock.polls += 1
            clock.hidden_until_poll.clear()
            clock.clock_on_at_poll()
            poll = dict(clock.poll)
            poll.setdefault("numberOfClockings", len(clock.clockings) - clock.uncounted())
            poll.setdefault("numberOfEmployees", len(clock.employees))
            self.answer(200, poll)
        elif key == ("GET", "/API/Version"):
            self.answer(200, clock.version)
        elif key == ("GET", "/API/Config"):
            self.answer(200, clock.config)
        elif key == ("GET", "/API/Clockings"):
            self.clockings_page(parse_qs(split.query), fault)
        elif key == ("DELETE", "/API/Clockings"):
            self.clear(body, fault)
        elif key == ("GET", "/API/Employees") and "CardID" in query:
            self.profile(query)
        elif key in (("GET", "/API/Employees"), ("GET", "/API/Jobs")):
            records = clock.employees if split.path == "/API/Employees" else clock.jobs
            self.list_page(list(records.values()), query)
        elif key in (("POST", "/API/Employees"), ("POST", "/API/Jobs")):
            self.upsert(split.path, body)
        elif key == ("DELETE", "/API/Employees"):
            self.remove(clock.employees, query.get("CardID", [None])[0], "User missing")
        elif key == ("DELETE", "/API/Jobs"):
            self.remove_jobs(query)
        elif key in (("POST", "/API/UserNotRequired"), ("POST", "/API/UserNotAvailable"),
                     ("DELETE", "/API/Finger")):
            self.answer(200 if query.get("CardID", [""])[0] else 400)
        elif key in (("POST", "/API/Model"), ("POST", "/API/ActivateRelay"), ("POST", "/API/Time"),
                     ("POST", "/API/DaylightSavings")):
            self.setting(body)
        else:
            self.maintenance(key, body)

    def clockings_page(self, query, fault):
        clock = self.server.clock
        if fault.get("emptyArray"):
            self.answer(200, {"Clockings": []})
            return
        if clock.cleared_lagging:
            lagging, clock.cleared_lagging = clock.cleared_lagging, []
            self.answer(200, clock.page_text(lagging))
            return
        for _ in range(clock.refill):
            clock.refilled += 1
            key = "r%d" % clock.refilled
            clock.hold({"ID": key, "Direction": "I", "CardID": "77",
                        "DateTime": "2022-03-06T08:00:00"})
        limit = int(query.get("Limit", ["50"])[0])
        page = int(query.get("Page", ["1"])[0])
        left_out = set()
        if 0 < clock.polls <= len(clock.leave_out):
            left_out = set(clock.leave_out[clock.polls - 1])
        left_out |= clock.hidden_until_poll
        listed = (c for c in clock.clockings.values() if clocking_id(c) not in left_out)
        chosen = list(itertools.islice(listed, (page - 1) * limit, page * limit))
        if not chosen:
            self.answer(410)
            return
        listed = [c for c in chosen
                  for _ in range(int(clock.repeat_in_page.get(clocking_id(c), 1)))]
        self.answer(200, clock.page_text(listed))

    def clear(self, body, fault):
        clock = self.server.clock
        try:
            text = (body or b"{}").decode("utf-8", "surrogateescape")
            ids = [entry["ID"] for entry in json.loads(text).get("Clockings", [])]
        except (ValueError, AttributeError, KeyError, TypeError):
            self.answer(400)
            return
        if any(not isinstance(i, str) for i in ids):
            self.answer(400)
            return
        if not fault.get("noopClear"):
            taken = [clock.clockings[key] for i in ids for key in clock.keys_of.get(i, [])]
            for i in ids:
                clock.delete(i)
            if clock.lists_last_cleared_again and not clock.clockings:
                clock.cleared_lagging = taken[-clock.lists_last_cleared_again:]
        elif fault.get("hidesUntilPoll"):
            clock.hidden_until_poll.update(ids)
        self.answer(200)


def serve(arguments):
    with open(arguments.scenario, encoding="utf-8") as file:
        scenario = json.load(file)
    server = sim_control.TrackedThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.clock = Clock(scenario)
    server.journal = open(arguments.journal, "a", encoding="utf-8")
    server.journal_lock = threading.Lock()
    return [server], str(server.server_address[1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--scenario", required=True)
    parser.add_argument("--journal", required=True)
    return sim_control.run(parser, serve)


if __name__ == "__main__":
    sys.exit(main())
