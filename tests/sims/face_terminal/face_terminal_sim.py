#!/usr/bin/env python3
"""A simulated Uface face-recognition terminal: its HTTP interface with JSON bodies, written
from the terminal's description. It listens on one loopback address of its own (127.0.0.x,
the first free one from --first-host on) with two ports: the settings port 8090 and the clock
port (--clock-port, a free one when 0, the settings port itself when 8090). Its first line is
"<address> <settings port> <clock port>". A real terminal serves every path on either port;
so does this one, and the journal says which port a request came in on. Started with
--control alone, it serves test after test of one test program (see sim_control.py).

The scenario file (JSON, --scenario) sets the terminal up:
  "password"         the terminal password; a request whose "pass" (query or JSON body) is
                     another gets 200 with success false and code "LAN_EXP-3002"
                     (/getDeviceKey carries no pass and is not checked)
  "information"      the "data" object of /device/information; without a "personCount" in
                     it, the answer carries the number of persons held, as a terminal reports it
  "config"           the "data" object of /device/config
  "deviceKey"        the "data" text of /getDeviceKey
  "records"          the clockings held, each {"time": ms, "personId": text,
                     "attendanceId": text or absent, "isPass": bool}; kept oldest first.
                     "personIdJson": text in place of "personId" is listed as that JSON text
                     as it stands (a number such as 1e3, written as the terminal writes it). A
                     "time" that is no whole number (a text, null) is answered as it is, lies
                     in no time range and is never deleted. A record with "listedFrom": n is
                     held in its place from the start but listed only from the n-th
                     /newFindRecords answer on (1 first), as a terminal just restarted and
                     still loading its store lists what it has loaded so far
  "storedOrder"      keeps and answers "records" in the order listed, as a terminal whose
                     store holds a record out of time order does (default false); the
                     time-range delete still removes every record whose time lies in it
  "generate"         adds that many records of person "1234", attendanceId "1", one second
                     apart from "generateFrom" ms (default 1646453229000)
  "maxLength"        the most records one /newFindRecords answers (default 50)
  "growEveryFetch"   adds that many records of person "1234", attendanceId "1", each a second
                     after the newest ever held, before answering every /newFindRecords
  "clockingsOnDelete" that many persons ("live-1", "live-2", ...) clock at the terminal, one
                     just before each of the first time-range deletes is carried out, as
                     people clock while a download runs; each is stamped with the
                     terminal's own time ("terminalTime" ms, default 1646453229000), which
                     runs on a second a clocking
  "backDatedOnDelete" times in ms: a record of person "back-<n>" stamped with the n-th of them
                     is stored just before the n-th time-range delete is carried out, as a
                     terminal whose clock was set back, or that stores a clocking late, does
  "backDatedAtEnd"   a time in ms: a record of person "late" stamped with it is stored right
                     after the first /newFindRecords answer of the whole listing (no time
                     range) that lists the last record held
  "storedAfterFind"  [{"find": n, "time": ms, "personId": text}, ...]: a record of that person
                     stamped with that time is stored right after the n-th /newFindRecords
                     answer (1 first), as a terminal whose clock was set back, or that stores a
                     clocking late, may at any point of a download
  "makesUpOnListing" before answering each /newFindRecords of its whole listing from the first
                     record (index 0, no time range) the terminal stores a record of a new
                     person ("made-up-1", "made-up-2", ...) stamped a second before the oldest
                     record it holds, as a faulty terminal that makes up a clocking each time
                     it is listed does (default false)
  "endTimeInclusive" whether the time-range delete removes, and a find with a time range
                     lists, a record at exactly endTime (default true); startTime is always
                     inclusive. A find whose startTime and endTime are both 0 lists every record
  "ignoresRange"     a find lists every record whatever its startTime and endTime, as a
                     terminal that reads neither does (default false); the delete still
                     takes its range
  "hidesNewest"      its listings leave out that many of its newest records, which it holds,
                     counts in each listing's "pageInfo.total" and deletes with their time
                     range (a terminal that serves fewer records than it says it holds)
  "index"            what a find's index counts: "pages" (of the length answered, default),
                     "records" (the index is the first record's place) or "ignored" (every
                     find answers from the first record)
  "persons"          the persons held, each {"id": text, "name": text}; /person/findByPage
                     answers pages of them
  "personTotal"      the "pageInfo.total" /person/findByPage reports (default: the count)
  "personSuccess"    whether /person/update and /person/create succeed (default true); a
                     refused one changes nothing and answers 200 with success false
  "faults"           per "METHOD /path": {"status": n, "body": text or object, "empty": true,
                     "latin1": true (the body text sent in Latin-1, so that "\u00e9" is a
                     byte that is not UTF-8),
                     "code": text (the normal answer, with this "code"), "delay": seconds,
                     "drop": true, "noopDelete": true, "emptyList": true (a listing of no
                     records, whatever is held), "dropAnswer": true (the request is
                     carried out, then the connection closes without an answer),
                     "bodyBytes": n (an answer of that status, 200 by default, whose body is
                     n bytes of blanks, sent in pieces), "garbage": text (the terminal answers
                     those bytes, whatever they are, and closes the connection), "from": k
                     (the k-th such request onwards, 1 first), "times": n}
Every request is journalled (--journal) as one JSON line: port, method, raw path with query,
headers in order, raw body, and under "nested" each member of a JSON body whose text is itself
a JSON document ("person", "config"), decoded. /setConfig, /device/setAttendanceStatus,
/widgetConfig and the callback setters answer success. --state writes the records still held, as JSON, on every change.
"""
import argparse
import json
import os
import random
import socket
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler
from urllib.parse import parse_qs, urlsplit

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import sim_control  # noqa: E402
from face_terminal_state import Terminal  # noqa: E402

SETTINGS_PORT = 8090
WRONG_PASS = {"code": "LAN_EXP-3002", "msg": "pass error", "result": 0, "success": False}


def nested_documents(raw):
    """The members of a JSON body whose texts are JSON objects or arrays, decoded."""
    try:
        body = json.loads(raw) if raw else {}
    except ValueError:
        return {}
    nested = {}
    if isinstance(body, dict):
        for key, value in body.items():
            if isinstance(value, str):
                try:
                    inner = json.loads(value)
                except ValueError:
                    continue
                if isinstance(inner, (dict, list)):
                    nested[key] = inner
    return nested


SUCCESS_PATHS = ("/setTime", "/device/setTimeZone", "/person/delete", "/device/reset",
                 "/restartDevice", "/setConfig", "/device/setAttendanceStatus", "/widgetConfig",
                 "/setDeviceHeartBeat", "/setTaskInterfaceAddress",
                 "/setTaskProcessingResultsAddress", "/setIdentifyCallBack", "/setImgRegCallBack",
                 "/setCardRegCallBack")


# Stands in the answer's JSON text for a value listed as its own JSON text.
RAW_MARK = "\u0001raw%d\u0001"


def envelope(data=None, msg="success", code="LAN_SUS-0"):
    reply = {"code": code, "msg": msg, "result": 1, "success": True}
    if data is not None:
        reply["data"] = data
    return reply


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    disable_nagle_algorithm = True

    def log_message(self, *args):
        pass

    def journal(self, body):
        entry = {"port": self.server.server_address[1], "method": self.command, "path": self.path,
                 "headers": [[k, v] for k, v in self.headers.items()],
                 "body": body.decode("utf-8", "replace"), "nested": nested_documents(body)}
        with self.server.journal_lock:
            self.server.journal.write(json.dumps(entry) + "\n")
            self.server.journal.flush()

    def answer(self, status, body=b"", encoding="utf-8"):
        if isinstance(body, (dict, list)):
            body = json.dumps(body).encode()
        elif isinstance(body, str):
            body = body.encode(encoding)
        self.send_response(status)
        if body:
            self.send_header("Content-Type", "application/json;charset=UTF-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def answer_long(self, status, size):
        """An answer of `size` bytes, sent a piece at a time; the client may end it early."""
        self.send_response(status)
        self.send_header("Content-Length", str(size))
        self.end_headers()
        piece = b" " * (1 << 20)
        try:
            while size > 0:
                self.wfile.write(piece[:min(size, len(piece))])
                size -= len(piece)
        except (BrokenPipeError, ConnectionResetError):
            pass
        self.close_connection = True

    def handle_any(self):
        length = int(self.headers.get("Content-Length", 0) or 0)
        raw = self.rfile.read(length) if length else b""
        self.journal(raw)
        terminal = self.server.terminal
        split = urlsplit(self.path)
        with terminal.lock:
            fault = terminal.fault("%s %s" % (self.command, split.path)) or {}
        if fault.get("delay"):
            # A slow terminal is the fault the test asked for: the pause is its behaviour.
            time.sleep(fault["delay"])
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
        if "status" in fault or "body" in fault or fault.get("empty"):
            self.answer(fault.get("status", 200), "" if fault.get("empty") else fault.get("body", ""),
                        "latin-1" if fault.get("latin1") else "utf-8")
            return
        # The terminal reads a JSON body whatever Content-Type the client names.
        try:
            body = json.loads(raw) if raw else {}
        except ValueError:
            body = {}
        if not isinstance(body, dict):
            body = {}
        query = parse_qs(split.query, keep_blank_values=True)
        with terminal.lock:
            status, reply = self.route(split.path, query, body, fault)
        if fault.get("dropAnswer"):
            self.connection.shutdown(socket.SHUT_RDWR)
            self.close_connection = True
            return
        if isinstance(reply, dict) and fault.get("code"):
            reply["code"] = fault["code"]
        self.answer(status, reply)

    do_GET = do_POST = handle_any

    def route(self, path, query, body, fault):
        terminal = self.server.terminal
        if path == "/getDeviceKey":
            return 200, envelope(terminal.device_key)
        given = query["pass"][0] if "pass" in query else body.get("pass")
        if given != terminal.password:
            return 200, dict(WRONG_PASS)
        if path == "/device/information":
            information = dict(terminal.information)
            information.setdefault("personCount", len(terminal.persons))
            return 200, envelope(information)
        if path == "/device/config":
            return 200, envelope(terminal.config)
        if path == "/newFindRecords":
            return self.find_records(query, fault)
        if path == "/newDeleteRecordsByUnixTime":
            return self.delete_records(body, fault)
        if path == "/person/findByPage":
            return self.find_persons(query)
        if path in ("/person/update", "/person/create"):
            return self.store_person(path, body)
        if path in SUCCESS_PATHS:
            return 200, envelope()
        return 404, {"code": "LAN_EXP-404", "msg": "no such path", "result": 0, "success": False}

    def find_records(self, query, fault):
        terminal = self.server.terminal
        terminal.grow()
        terminal.finds += 1
        try:
            length = min(int(query["length"][0]), terminal.max_length)
            index = int(query["index"][0])
            start = int(query.get("startTime", ["0"])[0])
            end = int(query.get("endTime", ["0"])[0])
        except (KeyError, ValueError):
            return 200, {"code": "LAN_EXP-2001", "msg": "bad query", "result": 0, "success": False}
        if index == 0 and not (start or end):
            terminal.make_up()
        listed = terminal.records
        if (start or end) and not terminal.ignores_range:
            listed = terminal.in_range(start, end)
        listed = terminal.loaded(listed)
        total = len(listed)
        if terminal.hides_newest:
            listed = listed[:max(0, len(listed) - terminal.hides_newest)]
        # A terminal just restarted, or busy, lists nothing while it holds records.
        if fault.get("emptyList"):
            listed = []
            total = 0
        first = {"pages": index * length, "records": index, "ignored": 0}[terminal.index_counts]
        chosen = listed[first:first + length]
        records = []
        raw = []
        for record in chosen:
            person = record.get("personId")
            if "personIdJson" in record:
                person = RAW_MARK % len(raw)
                raw.append(record["personIdJson"])
            entry = {"personId": person, "time": record.get("time"),
                     "isPass": record.get("isPass", True), "model": 0, "type": "face_0"}
            if "attendanceId" in record:
                entry["attendance"] = {"attendanceId": record["attendanceId"]}
            records.append(entry)
        data = {"pageInfo": {"index": index, "length": length, "total": total},
                "records": records}
        if (terminal.back_dated_at_end is not None and not (start or end) and chosen
                and chosen[-1] is terminal.records[-1]):
            terminal.store({"time": int(terminal.back_dated_at_end), "personId": "late",
                            "attendanceId": "1", "isPass": True})
            terminal.back_dated_at_end = None
        terminal.store_after_find()
        if not raw:
            return 200, envelope(data)
        text = json.dumps(envelope(data))
        for n, value in enumerate(raw):
            text = text.replace(json.dumps(RAW_MARK % n), value)
        return 200, text

    def find_persons(self, query):
        terminal = self.server.terminal
        try:
            length = int(query["length"][0])
            index = int(query["index"][0])
        except (KeyError, ValueError):
            return 200, {"code": "LAN_EXP-2001", "msg": "bad query", "result": 0, "success": False}
        total = terminal.person_total
        if total is None:
            total = len(terminal.persons)
        chosen = terminal.persons[index * length:(index + 1) * length]
        data = {"pageInfo": {"index": index, "length": length, "total": total},
                "personInfos": [{"id": p["id"], "name": p.get("name", "")} for p in chosen]}
        return 200, envelope(data)

    def store_person(self, path, body):
        terminal = self.server.terminal
        if not terminal.person_success:
            return 200, {"code": "LAN_EXP-4002", "msg": "person refused", "result": 0,
                         "success": False}
        try:
            person = json.loads(body.get("person", ""))
            person_id, name = person["id"], person["name"]
        except (ValueError, KeyError, TypeError):
            return 200, {"code": "LAN_EXP-2001", "msg": "bad person", "result": 0, "success": False}
        held = [p for p in terminal.persons if p["id"] == person_id]
        if path == "/person/update":
            for p in held:
                p["name"] = name
        elif not held:
            terminal.persons.append({"id": person_id, "name": name})
        return 200, envelope(msg="person saved")

    def delete_records(self, body, fault):
        terminal = self.server.terminal
        try:
            start = int(body["startTime"])
            end = int(body["endTime"])
        except (KeyError, ValueError, TypeError):
            return 200, {"code": "LAN_EXP-2001", "msg": "bad range", "result": 0, "success": False}
        terminal.clock_live()
        terminal.store_back_dated()
        if not fault.get("noopDelete"):
            terminal.delete_range(start, end)
        return 200, envelope(msg="delete success")


def bind(address, port):
    # One request at a time, as a terminal answers one client: no thread to start per request.
    server = sim_control.TrackedHTTPServer((address, port), Handler, bind_and_activate=False)
    server.allow_reuse_address = True
    server.server_bind()
    server.server_activate()
    return server


def serve(arguments):
    with open(arguments.scenario, encoding="utf-8") as file:
        scenario = json.load(file)
    terminal = Terminal(scenario, arguments.state)
    journal = open(arguments.journal, "a", encoding="utf-8")
    journal_lock = threading.Lock()
    first = arguments.first_host or random.randint(2, 250)
    servers = None
    for step in range(250):
        address = "127.0.0.%d" % ((first - 2 + step) % 249 + 2)
        try:
            settings = bind(address, SETTINGS_PORT)
        except OSError:
            continue
        if arguments.clock_port == SETTINGS_PORT:
            servers = [settings]
            break
        try:
            servers = [settings, bind(address, arguments.clock_port)]
            break
        except OSError:
            settings.server_close()
    if not servers:
        return None, "no loopback address with port %d free" % SETTINGS_PORT
    for server in servers:
        server.terminal = terminal
        server.journal = journal
        server.journal_lock = journal_lock
    return servers, "%s %d %d" % (address, SETTINGS_PORT, servers[-1].server_address[1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--scenario", required=True)
    parser.add_argument("--journal", required=True)
    parser.add_argument("--state", default="")
    parser.add_argument("--clock-port", type=int, default=0)
    parser.add_argument("--first-host", type=int, default=0)
    return sim_control.run(parser, serve)


if __name__ == "__main__":
    sys.exit(main())
