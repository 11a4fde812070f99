#!/usr/bin/env python3
"""A real HTTP server for tests: Python's http.server on 127.0.0.1 with a free port, which it
prints on standard output. It serves the files of --directory, or answers every request with
--status and the bytes of --body-file, or with --echo returns the request as it arrived, or with
--paced TOTAL,CHUNK,MS answers 200 with a body of TOTAL bytes announced whole and sent CHUNK
bytes at a time, MS milliseconds apart (a slow link, or a peer that trickles or stalls). Every
request line goes to --log, one line each, flushed, so a test can count what reached it."""

import argparse
import functools
import http.server
import sys
import time


def handler_class(options):
    class Handler(http.server.SimpleHTTPRequestHandler):
        def log_message(self, format, *args):
            with open(options.log, "a", encoding="latin-1") as log:
                log.write("%s\n" % (format % args))

        def answer(self, status, body):
            self.send_response(status)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def echo(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length)
            text = self.requestline.encode("latin-1") + b"\n"
            text += bytes(self.headers) + body
            self.answer(200, text)

        def paced(self):
            total, chunk, ms = (int(part) for part in options.paced.split(","))
            self.send_response(200)
            self.send_header("Content-Length", str(total))
            self.end_headers()
            sent = 0
            while sent < total:
                piece = min(chunk, total - sent)
                self.wfile.write(b"p" * piece)
                sent += piece
                if sent < total:
                    # The pace is what the test is about: a slow or stalling link.
                    time.sleep(ms / 1000)

        def do_GET(self):
            if options.echo:
                self.echo()
            elif options.paced:
                self.paced()
            elif options.status:
                with open(options.body_file, "rb") as body:
                    self.answer(options.status, body.read())
            else:
                super().do_GET()

        def do_POST(self):
            self.echo()

    return Handler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--directory", default=".")
    parser.add_argument("--status", type=int, default=0)
    parser.add_argument("--body-file")
    parser.add_argument("--echo", action="store_true")
    parser.add_argument("--paced")
    parser.add_argument("--log", required=True)
    options = parser.parse_args()
    handler = functools.partial(handler_class(options), directory=options.directory)
    server = http.server.HTTPServer(("127.0.0.1", 0), handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
