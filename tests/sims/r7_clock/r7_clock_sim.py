#!/usr/bin/env python3
"""A simulated R7-series time clock: its HTTP API with JSON bodies, written from the clock's
description, on 127.0.0.1 and a free port, which it prints as its first line.

The scenario file (JSON, --scenario) sets the clock up:
  "user", "password"   the web login; a request with any other Basic credential gets 403 and
                       an empty body
  "poll", "version", "config"
                       the objects GET /API/Poll, /API/Version and /API/Config answer
  "clockings"          the clockings held, each an object with a string "ID"
  "generate"           adds that many clockings with IDs "g1", "g2", ...
  "faults"             per "METHOD /path": {"status": n, "body": text, "empty": true,
                       "emptyArray": true, "delay": seconds, "drop": true, "noopClear": true,
                       "from": k (the k-th such request onwards, 1 first), "times": n}
Every request is journalled (--journal) as one JSON line: method, raw path with query,
headers in order, raw body.
"""
import argparse
import base64
import collections
import itertools
import json
import socket
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit


class Clock:
    def __init__(self, scenario):
        self.user = scenario.get("user", "admin")
        self.password = scenario.get("password", "")
        self.poll = scenario.get("poll", {})
        self.version = scenario.get("version", {})
        self.config = scenario.get("config", {})
        # By ID, in the order they were clocked.
        self.clockings = collections.OrderedDict()
        for clocking in scenario.get("clockings", []):
            self.clockings[clocking["ID"]] = clocking
        for n in range(1, int(scenario.get("generate", 0)) + 1):
            self.clockings["g%d" % n] = ({"ID": "g%d" % n, "Direction": "I", "CardID": str(1000 + n % 500),
                                   "DateTime": "2022-03-05T14:%02d:%02d" % (n // 60 % 60, n % 60),
                                   "Level1": "", "Level2": "", "Level3": "", "Level4": ""})
        self.faults = scenario.get("faults", {})
        self.counts = {}
        self.lock = threading.Lock()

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


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # Headers and body go out as separate writes; without this each answer waits for the
    # client's delayed acknowledgement.
    disable_nagle_algorithm = True

    def log_message(self, *args):
        pass

    def journal(self, body):
        entry = {"method": self.command, "path": self.path,
                 "headers": [[k, v] for k, v in self.headers.items()],
                 "body": body.decode("utf-8", "replace")}
        with self.server.journal_lock:
            self.server.journal.write(json.dumps(entry) + "\n")
            self.server.journal.flush()

    def answer(self, status, body=b"", reason=None):
        if isinstance(body, (dict, list)):
            body = json.dumps(body).encode()
        elif isinstance(body, str):
            body = body.encode()
        self.send_response(status, reason)
        if body:
            self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def authorised(self):
        clock = self.server.clock
        expected = base64.b64encode(("%s:%s" % (clock.user, clock.password)).encode()).decode()
        return self.headers.get("Authorization") == "Basic " + expected

    def handle_any(self):
        length = int(self.headers.get("Content-Length", 0) or 0)
        body = self.rfile.read(length) if length else b""
        self.journal(body)
        clock = self.server.clock
        split = urlsplit(self.path)
        with clock.lock:
            fault = clock.fault("%s %s" % (self.command, split.path))
        if fault:
            time.sleep(fault.get("delay", 0))
            if fault.get("drop"):
                self.connection.shutdown(socket.SHUT_RDWR)
                self.close_connection = True
                return
            if "status" in fault or "body" in fault or fault.get("empty"):
                self.answer(fault.get("status", 200), "" if fault.get("empty") else fault.get("body", ""))
                return
        if not self.authorised():
            self.answer(403)
            return
        with clock.lock:
            self.route(split, body, fault or {})

    do_GET = do_POST = do_PUT = do_DELETE = handle_any

    def route(self, split, body, fault):
        clock = self.server.clock
        key = (self.command, split.path)
        if key == ("GET", "/API/Poll"):
            poll = dict(clock.poll)
            poll.setdefault("numberOfClockings", len(clock.clockings))
            self.answer(200, poll)
        elif key == ("GET", "/API/Version"):
            self.answer(200, clock.version)
        elif key == ("GET", "/API/Config"):
            self.answer(200, clock.config)
        elif key == ("GET", "/API/Clockings"):
            self.clockings_page(parse_qs(split.query), fault)
        elif key == ("DELETE", "/API/Clockings"):
            self.clear(body, fault)
        else:
            self.answer(404)

    def clockings_page(self, query, fault):
        clock = self.server.clock
        if fault.get("emptyArray"):
            self.answer(200, {"Clockings": []})
            return
        limit = int(query.get("Limit", ["50"])[0])
        page = int(query.get("Page", ["1"])[0])
        chosen = list(itertools.islice(clock.clockings.values(), (page - 1) * limit, page * limit))
        if not chosen:
            self.answer(410)
            return
        self.answer(200, {"Clockings": chosen})

    def clear(self, body, fault):
        clock = self.server.clock
        try:
            ids = [entry["ID"] for entry in json.loads(body or b"{}").get("Clockings", [])]
        except (ValueError, AttributeError, KeyError, TypeError):
            self.answer(400)
            return
        if any(not isinstance(i, str) for i in ids):
            self.answer(400)
            return
        if not fault.get("noopClear"):
            for i in ids:
                clock.clockings.pop(i, None)
        self.answer(200)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--scenario", required=True)
    parser.add_argument("--journal", required=True)
    arguments = parser.parse_args()
    with open(arguments.scenario, encoding="utf-8") as file:
        scenario = json.load(file)
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.clock = Clock(scenario)
    server.journal = open(arguments.journal, "a", encoding="utf-8")
    server.journal_lock = threading.Lock()
    print(server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
