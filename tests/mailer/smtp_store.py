"""A local SMTP server for the mail tests: stores every message it receives.

    python3 smtp_store.py FOLDER [--maildirs] [--drop FILE] [--refuse FILE]

Listens on 127.0.0.1 on a free port, prints the port on a line of its own once it
accepts connections, and stops when its standard input closes. Message n is written as
FOLDER/n.eml (the data as received) and FOLDER/n.env (MAIL FROM, then one RCPT TO a
line), each file complete before the server answers the DATA command.

With --maildirs the server is also every recipient's mail host: the message is
delivered into the Maildir FOLDER/ADDRESS/ of each RCPT TO (lower case), written in
tmp/ and moved into new/ as the Maildir convention has it.

With --drop, FILE (read again for every message, so a test may change it while the
server runs) holds lines "ADDRESS COUNT": the first COUNT messages to ADDRESS are
accepted and then lost, as a spam filter would lose them. They are still stored as
n.eml, but nothing reaches that Maildir.

With --refuse, every mail is refused for as long as FILE exists ("451" to MAIL FROM,
a server that is overloaded or being restarted); a test makes and removes it.
"""
import asyncio
import os
import re
import sys

from aiosmtpd.smtp import SMTP


class StoreHandler:
    def __init__(self, folder, maildirs, drop_file, refuse_file=None):
        self.folder = folder
        self.refuse_file = refuse_file
        self.refused = 0
        self.maildirs = maildirs
        self.drop_file = drop_file
        self.dropped = {}
        self.count = 0

    def _drops(self, address):
        """True when this message to address is one the drop file says to lose."""
        if not self.drop_file or not os.path.exists(self.drop_file):
            return False
        wanted = 0
        with open(self.drop_file) as f:
            for line in f:
                parts = line.split()
                if len(parts) == 2 and parts[0].lower() == address.lower():
                    wanted = int(parts[1])
        done = self.dropped.get(address.lower(), 0)
        if done >= wanted:
            return False
        self.dropped[address.lower()] = done + 1
        return True

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        if self.refuse_file and os.path.exists(self.refuse_file):
            self.refused += 1
            return "451 4.3.2 not taking mail now, try again later"
        envelope.mail_from = address
        envelope.mail_options.extend(mail_options)
        return "250 OK"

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
                if not self._drops(address):
                    self._deliver(address, content)
        return "250 OK stored"


async def main(folder, maildirs, drop_file, refuse_file):
    loop = asyncio.get_running_loop()
    handler = StoreHandler(folder, maildirs, drop_file, refuse_file)
    server = await loop.create_server(lambda: SMTP(handler, hostname="localhost"),
                                      "127.0.0.1", 0)
    port = server.sockets[0].getsockname()[1]
    print(port, flush=True)
    stop = asyncio.Event()
    loop.add_reader(sys.stdin.fileno(), lambda: (sys.stdin.buffer.read1(4096) or stop.set()))
    await stop.wait()
    server.close()


if __name__ == "__main__":
    options = sys.argv[2:]
    def value(name):
        return options[options.index(name) + 1] if name in options[:-1] else None

    asyncio.run(main(sys.argv[1], "--maildirs" in options, value("--drop"), value("--refuse")))
