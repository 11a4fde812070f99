"""How a simulator of tests/sims serves: its HTTP servers answer until the simulator ends or,
under --control, until its test program has it serve afresh or stop.

A test program starts a Python simulator in a fraction of a second at best, while most of its
tests take less than that; so a test program keeps one running and hands it to one test after
another. Started with --control alone, the simulator reads its standard input, a line a
command, and answers each on standard output with one line:
  a JSON array of command-line arguments (those of a start without --control)
      it stops serving, then serves afresh as a simulator started with these arguments would,
      on new listening sockets, and answers that simulator's first line;
  "stop"
      it stops serving and answers "stopped".
Stopping closes the listening sockets, so that a connection is refused at once, and every
connection still open, as the end of the simulator would. The simulator ends when its standard
input closes: the test program is gone.
"""

import http.server
import json
import socket
import socketserver
import sys
import threading

# How long a server waits for a connection before it looks whether it must stop.
STOP_CHECK_SECONDS = 0.1


class TrackedHTTPServer(http.server.HTTPServer):
    """An HTTPServer that knows its open connections, so that stopping can close them."""

    def server_activate(self):
        self.connections = set()
        self.connections_lock = threading.Lock()
        super().server_activate()

    def get_request(self):
        connection, address = super().get_request()
        with self.connections_lock:
            self.connections.add(connection)
        return connection, address

    def shutdown_request(self, request):
        with self.connections_lock:
            self.connections.discard(request)
        super().shutdown_request(request)

    def close_connections(self):
        with self.connections_lock:
            open_now = list(self.connections)
            self.connections.clear()
        for connection in open_now:
            try:
                connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


class TrackedThreadingHTTPServer(socketserver.ThreadingMixIn, TrackedHTTPServer):
    daemon_threads = True


class Serving:
    """Servers answering, each on a thread of its own, until stop()."""

    def __init__(self, servers):
        self.servers = servers
        self.stopping = threading.Event()
        for server in servers:
            server.timeout = STOP_CHECK_SECONDS
            threading.Thread(target=self.answer, args=(server,), daemon=True).start()

    def answer(self, server):
        while not self.stopping.is_set():
            try:
                server.handle_request()
            except (OSError, ValueError):
                # The listening socket closed under the wait: the serving stopped.
                return

    def stop(self):
        """No port of these servers takes a connection after this, and no connection is left
        open; a request being answered ends on its own thread."""
        self.stopping.set()
        for server in self.servers:
            # A wait for a connection holds the listening socket open past its close; its
            # shutdown refuses connections at once and ends the wait.
            try:
                server.socket.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            server.server_close()
            server.close_connections()


def run(parser, serve):
    """The simulator's main: `serve(options)` starts its servers for the parsed command line
    and gives (servers, first line), or (None, reason) when it cannot."""
    if sys.argv[1:] == ["--control"]:
        return controlled(parser, serve)
    servers, line = serve(parser.parse_args())
    if servers is None:
        print(line, file=sys.stderr)
        return 1
    Serving(servers)
    print(line, flush=True)
    try:
        threading.Event().wait()
    except KeyboardInterrupt:
        pass
    return 0


def controlled(parser, serve):
    serving = None
    for command in sys.stdin:
        if serving is not None:
            serving.stop()
            serving = None
        command = command.strip()
        if command == "stop":
            answer = "stopped"
        else:
            try:
                servers, answer = serve(parser.parse_args(json.loads(command)))
            except (ValueError, OSError, SystemExit) as error:
                servers, answer = None, "cannot serve %s: %s" % (command, error)
            if servers is None:
                answer = "failed: " + answer
            else:
                serving = Serving(servers)
        print(answer, flush=True)
    if serving is not None:
        serving.stop()
    return 0
