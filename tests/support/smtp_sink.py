"""A real mail server for the tests: aiosmtpd's SMTP class on 127.0.0.1, a free port.
Usage: smtp_sink.py <folder> [silent|login]. Prints the port, then writes each mail it takes to
<folder>/mailN.txt: "MAIL FROM:" and one "RCPT TO:" line per recipient, an empty line,
then the message as received, and beside it <folder>/mailN.json: the message as Python's mail
parser reads it (see parsed()). "silent": the server takes each mail's text and never answers
its end; it writes <folder>/heldN.txt for each mail it holds so. "login": the server takes
mail only after a login, as a provider's submission server does. "late": the server takes each
mail's text, writes <folder>/heldN.txt, and answers its end (and keeps the mail) only once the
file <folder>/release is there; a mail whose connection closes before is not kept."""

import asyncio
import email
import email.policy
import json
import os
import sys

from aiosmtpd.smtp import SMTP


def parsed(content):
    """What a mail reader makes of the message: every header as it reads it, the Date as
    seconds since the epoch, the body decoded by its charset and transfer encoding (line ends
    as LF), and every defect the parser found in the message or a header; a message it cannot
    read at all gives only its "error"."""
    try:
        return read(email.message_from_bytes(content, policy=email.policy.default))
    except Exception as error:  # the test names what the parser could not take
        return {"error": repr(error)}


def read(message):
    date = message["Date"]
    defects = [repr(d) for d in message.defects]
    for name, value in message.items():
        defects += ["%s: %r" % (name, d) for d in getattr(value, "defects", ())]
    return {
        "headers": [[name, str(value)] for name, value in message.items()],
        "date": date.datetime.timestamp() if date is not None and date.datetime else None,
        "content_type": message.get_content_type(),
        "charset": message.get_content_charset(),
        "body": message.get_content().replace("\r\n", "\n"),
        "defects": defects,
    }


class Sink:
    def __init__(self, folder, mode):
        self.folder = folder
        self.mode = mode
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        if self.mode in ("silent", "late"):
            open(os.path.join(self.folder, "held%d.txt" % self.count), "wb").close()
        if self.mode == "silent":
            await asyncio.Event().wait()
        while self.mode == "late" and not os.path.exists(os.path.join(self.folder, "release")):
            await asyncio.sleep(0.02)
            if server.transport is None or server.transport.is_closing():
                return "421 closed"
        head = "MAIL FROM:" + envelope.mail_from + "\n"
        head += "".join("RCPT TO:" + rcpt + "\n" for rcpt in envelope.rcpt_tos)
        name = os.path.join(self.folder, "mail%d.txt" % self.count)
        with open(name[:-4] + ".json", "w", encoding="utf-8") as out:
            json.dump(parsed(envelope.original_content), out)
        with open(name + ".tmp", "wb") as out:
            out.write(head.encode("latin-1") + b"\n" + envelope.original_content)
        os.replace(name + ".tmp", name)
        return "250 OK"


async def main():
    mode = sys.argv[2] if len(sys.argv) > 2 else ""
    sink = Sink(sys.argv[1], mode)
    login = mode == "login"
    loop = asyncio.get_running_loop()
    server = await loop.create_server(
        lambda: SMTP(sink, hostname="sink.test", auth_required=login, auth_require_tls=False),
        "127.0.0.1", 0)
    print(server.sockets[0].getsockname()[1], flush=True)
    await server.serve_forever()


asyncio.run(main())
