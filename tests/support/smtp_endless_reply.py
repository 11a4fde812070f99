"""A broken mail server for the tests: on 127.0.0.1, a free port, it answers each connection
with a greeting that never ends, as fast as the client takes it, until the client hangs up.
Usage: smtp_endless_reply.py line|lines. Prints the port first. "line": "220 " and one line
without an end; "lines": "220-" continuation lines for ever."""

import socket
import sys
import threading


def serve(connection, mode):
    if mode == "line":
        start, chunk = b"220 ", b"x" * 65536
    else:
        start, chunk = b"", b"220-still greeting\r\n" * 4096
    try:
        connection.sendall(start)
        while True:
            connection.sendall(chunk)
    except OSError:
        pass
    finally:
        connection.close()


def main():
    mode = sys.argv[1]
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.bind(("127.0.0.1", 0))
    server.listen()
    print(server.getsockname()[1], flush=True)
    while True:
        connection, _ = server.accept()
        threading.Thread(target=serve, args=(connection, mode), daemon=True).start()


main()
