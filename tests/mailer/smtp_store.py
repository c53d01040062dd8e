"""A local SMTP server for the mail tests: stores every message it receives.

    python3 smtp_store.py FOLDER [--maildirs]

Listens on 127.0.0.1 on a free port, prints the port on a line of its own once it
accepts connections, and stops when its standard input closes. Message n is written as
FOLDER/n.eml (the data as received) and FOLDER/n.env (MAIL FROM, then one RCPT TO a
line), each file complete before the server answers the DATA command.

With --maildirs the server is also every recipient's mail host: the message is
delivered into the Maildir FOLDER/ADDRESS/ of each RCPT TO (lower case), written in
tmp/ and moved into new/ as the Maildir convention has it.
"""
import asyncio
import os
import re
import sys

from aiosmtpd.smtp import SMTP


class StoreHandler:
    def __init__(self, folder, maildirs):
        self.folder = folder
        self.maildirs = maildirs
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        # A recipient names a folder: only plain addresses are taken.
        if self.maildirs and not re.fullmatch(r"[A-Za-z0-9._+-]+@[A-Za-z0-9.-]+", address):
            return "550 no such mailbox"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    def _deliver(self, address, data):
        box = os.path.join(self.folder, address.lower())
        for sub in ("tmp", "new", "cur"):
            os.makedirs(os.path.join(box, sub), exist_ok=True)
        name = "%d.%d.smtp_store" % (self.count, os.getpid())
        with open(os.path.join(box, "tmp", name), "wb") as f:
            f.write(data)
        os.rename(os.path.join(box, "tmp", name), os.path.join(box, "new", name))

    def _write(self, name, data):
        path = os.path.join(self.folder, name)
        with open(path + ".part", "wb") as f:
            f.write(data)
        os.rename(path + ".part", path)

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        content = envelope.original_content or envelope.content
        if isinstance(content, str):
            content = content.encode("utf-8", "surrogateescape")
        lines = [envelope.mail_from] + list(envelope.rcpt_tos)
        self._write("%d.env" % self.count, ("\n".join(lines) + "\n").encode())
        self._write("%d.eml" % self.count, content)
        if self.maildirs:
            for address in envelope.rcpt_tos:
                self._deliver(address, content)
        return "250 OK stored"


async def main(folder, maildirs):
    loop = asyncio.get_running_loop()
    handler = StoreHandler(folder, maildirs)
    server = await loop.create_server(lambda: SMTP(handler, hostname="localhost"),
                                      "127.0.0.1", 0)
    port = server.sockets[0].getsockname()[1]
    print(port, flush=True)
    stop = asyncio.Event()
    loop.add_reader(sys.stdin.fileno(), lambda: (sys.stdin.buffer.read1(4096) or stop.set()))
    await stop.wait()
    server.close()


if __name__ == "__main__":
    asyncio.run(main(sys.argv[1], "--maildirs" in sys.argv[2:]))
