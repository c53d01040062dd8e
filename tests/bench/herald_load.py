"""The herald's load run and fault runs (run through herald_load.sh).

Simulated knights mail the herald: registrations ("Find Me An Opponent"), challenges by
alias, Parleygrams, junk, duplicates, and then the responses to the challenges the
herald relayed. Concurrent `tiltmatch-herald deliver` processes take them, as a mail
server's pipe would, on SQLite and on a private PostgreSQL cluster; the herald sends its
mail by SMTP to tests/mailer/smtp_store.py.

Every run ends with the same checks: every mail accepted is recorded, no match is
decided twice, no outgoing mail is queued twice, the queue drains and the mail server
got each queued mail once. A fault run does the same while something goes wrong:
  database  the database goes away for a while (PostgreSQL stopped; the SQLite file
            made unreadable); deliveries answer 75 and are delivered again later
  smtp      the mail server refuses all mail for a while; `flush` drains the queue after
  kill      herald processes are killed with SIGKILL at random; their mail is delivered
            again

Exit status 0 when every check of every run held.
"""
import argparse
import email.parser
import glob
import os
import random
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
PYTHON = "/usr/bin/python3" if os.access("/usr/bin/python3", os.X_OK) else sys.executable
HERALD_ADDRESS = "herald@tilt.test"
EX_NOTMAIL, EX_TEMPFAIL = 65, 75


def log(text):
    print(text, flush=True)


# --- the mail the knights send -------------------------------------------------------


class Plan:
    """The mails of one run, in the order they are fed, built by herald_loadgen."""

    def __init__(self, folder, loadgen):
        self.folder = folder
        self.loadgen = loadgen
        self.count = 0
        # path -> (Message-ID, kind, the Message-ID of the mail it repeats, or None)
        self.info = {}

    def path(self):
        self.count += 1
        return os.path.join(self.folder, "m%06d.eml" % self.count)

    def build(self, lines):
        """lines: (path, message_id, kind, repeats, plan_line or None, raw bytes or None)"""
        gen = [entry[4] for entry in lines if entry[4]]
        if gen:
            out = subprocess.run([self.loadgen], input="\n".join(gen).encode(),
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            if out.returncode != 0:
                raise SystemExit("herald_loadgen failed: " + out.stderr.decode())
        for path, mid, kind, repeats, _, raw in lines:
            if kind == "forged":
                # repeats holds the address it is sent from.
                with open(path, "rb") as f:
                    raw = f.read()
                start = raw.index(b"From: ") + 6
                raw = raw[:start] + repeats.encode() + raw[raw.index(b"\r\n", start):]
                kind, repeats = "junk", None
            if raw is not None:
                with open(path, "wb") as f:
                    f.write(raw)
            self.info[path] = (mid, kind, repeats)
        return [entry[0] for entry in lines]


def knight(i):
    return "knight%d@players.test" % i, "Knight%d" % i


def turn_line(plan, kind, mid, sender, fields):
    path = plan.path()
    email_, alias = sender
    return path, mid, kind, None, "\t".join([kind, path, mid, email_, alias] + fields), None


def junk_mails(plan, n, rnd, tag):
    """Mail the herald must refuse or ignore, and bytes that are no mail at all."""
    out = []
    for k in range(n):
        path = plan.path()
        mid = "junk.%s.%d@elsewhere.test" % (tag, k)
        who = "stranger%d@elsewhere.test" % rnd.randrange(max(1, n // 3))
        choice = k % 4
        if choice == 0:
            raw = ("From: %s\r\nTo: %s\r\nSubject: hello\r\nMessage-ID: <%s>\r\n\r\n"
                   "Do you sell lances?\r\n" % (who, HERALD_ADDRESS, mid)).encode()
            kind = "junk"
        elif choice == 1:
            # No header line anywhere (no colon): not mail at all.
            raw = bytes(b for b in (rnd.randrange(256) for _ in range(300)) if b != 0x3A)
            mid, kind = None, "notmail"
        elif choice == 2:
            raw = ("From: %s\r\nTo: %s\r\nSubject: file\r\nMessage-ID: <%s>\r\n"
                   "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
                   "--b\r\nContent-Type: text/plain\r\n\r\nsee attached\r\n--b\r\n"
                   "Content-Type: text/plain\r\nContent-Disposition: attachment; "
                   "filename=\"notes.txt\"\r\n\r\nnot a game file (%d)\r\n--b--\r\n"
                   % (who, HERALD_ADDRESS, mid, k)).encode()
            kind = "junk"
        else:
            # A knight's game file sent from another address than his.
            a = knight(rnd.randrange(10))
            out.append((path, mid, "forged", who, "\t".join(
                ["chat", path, mid, a[0], a[1], "Knight0", str(k)]), None))
            continue
        out.append((path, mid, kind, None, None, raw))
    return out


def repeat_of(plan, original, rnd, fresh_id):
    """The same mail again: delivered twice (same Message-ID), or the same file resent in
    a new mail (a new Message-ID)."""
    path = plan.path()
    mid, kind, _ = plan.info[original]
    with open(original, "rb") as f:
        raw = f.read()
    if fresh_id:
        new = "again.%d.%s" % (rnd.randrange(10**9), mid)
        raw = raw.replace(("<%s>" % mid).encode(), ("<%s>" % new).encode(), 1)
        return path, new, "duplicate", mid, None, raw
    return path, mid, "duplicate", mid, None, raw


def interleave(first, later, rnd):
    """Shuffles later into first, each later mail somewhere after the mail it repeats."""
    out = list(first)
    for entry in later:
        where = out.index(entry[1]) if entry[1] in out else 0
        out.insert(rnd.randrange(where + 1, len(out) + 1), entry[0])
    return out


# --- the stores ------------------------------------------------------------------------


class SqliteStore:
    kind = "sqlite"

    def __init__(self, run_dir):
        self.path = os.path.join(run_dir, "state", "herald.sqlite")
        self.setting = ""

    def cpu(self):
        return 0.0  # in the herald's processes

    def rows(self, sql):
        c = sqlite3.connect(self.path, timeout=60)
        try:
            return c.execute(sql).fetchall()
        finally:
            c.close()

    # The herald waits this long for the write lock before it answers 75.
    busy_timeout = 10.0

    def go_away(self):
        # Another program holds the write lock, longer than the herald waits for it (a
        # backup, an operator's sqlite3 session left open).
        self.holder = sqlite3.connect(self.path, timeout=60, isolation_level=None)
        self.holder.execute("BEGIN EXCLUSIVE")

    def come_back(self):
        self.holder.execute("ROLLBACK")
        self.holder.close()


class PostgresStore:
    kind = "postgresql"

    def __init__(self, cluster, name):
        self.socket, self.ctl = cluster
        self.db = name
        subprocess.run(["psql", "-q", "-h", self.socket, "-U", "herald", "-d", "postgres",
                        "-c", "DROP DATABASE IF EXISTS %s" % name, "-c",
                        "CREATE DATABASE %s" % name], check=True, stdout=subprocess.DEVNULL)
        self.setting = "Database = postgresql://herald@/%s?host=%s\n" % (name, self.socket)

    def cpu(self):
        with open(os.path.join(self.socket, "data", "postmaster.pid")) as f:
            return cpu_seconds(int(f.readline()))

    def rows(self, sql):
        out = subprocess.run(["psql", "-X", "-A", "-t", "-F", "\t", "-h", self.socket, "-U",
                              "herald", "-d", self.db, "-c", sql], check=True,
                             stdout=subprocess.PIPE).stdout.decode()
        return [tuple(line.split("\t")) for line in out.splitlines() if line]

    def go_away(self):
        subprocess.run([self.ctl, "stop"], check=True, stdout=subprocess.DEVNULL)

    def come_back(self):
        subprocess.run([self.ctl, "start"], check=True, stdout=subprocess.DEVNULL)


def cpu_seconds(pid, children=True):
    """The CPU a process used, with that of its children it waited for (a server's
    backends, each of one connection)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except OSError:
        return 0.0
    ticks = sum(int(v) for v in fields[11:15 if children else 13])
    return ticks / os.sysconf("SC_CLK_TCK")


def start_cluster(tmp):
    state = os.path.join(tmp, "postgres.state")
    env = dict(os.environ)
    # The load run measures the herald, not this machine's disk: the cluster runs with
    # fsync off, as the tests' cluster does (set CV_PG_FSYNC=on to measure with it).
    env.setdefault("CV_PG_FSYNC", "off")
    r = subprocess.run([os.path.join(ROOT, "tests/herald/postgres_cluster.sh"), "start", state],
                       env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if r.returncode != 0:
        return None, state, r.stderr.decode().strip()
    with open(state) as f:
        lines = f.read().split("\n")
    return (lines[0], lines[1]), state, r.stdout.decode().strip()


def stop_cluster(state):
    subprocess.run([os.path.join(ROOT, "tests/herald/postgres_cluster.sh"), "stop", state])


# --- the mail server -------------------------------------------------------------------


class SmtpServer:
    def __init__(self, folder):
        self.folder = folder
        self.refuse_file = os.path.join(folder, "..", "smtp.refuse")
        os.makedirs(folder)
        self.proc = subprocess.Popen(
            [PYTHON, os.path.join(ROOT, "tests/mailer/smtp_store.py"), folder, "--refuse",
             self.refuse_file], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.port = int(self.proc.stdout.readline())

    def refuse(self, on):
        if on:
            open(self.refuse_file, "w").close()
        elif os.path.exists(self.refuse_file):
            os.remove(self.refuse_file)

    def message_ids(self):
        ids = []
        for path in glob.glob(os.path.join(self.folder, "*.eml")):
            with open(path, "rb") as f:
                m = email.parser.BytesHeaderParser().parse(f)
            ids.append((m.get("Message-ID", "").strip(), m.get("Subject", "")))
        return ids

    def stop(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=30)


# --- feeding ---------------------------------------------------------------------------


class Feeder:
    """Runs `deliver` for each mail on `jobs` workers; a mail answered 75 or killed goes
    again after a pause, until it is taken."""

    def __init__(self, herald, config, jobs):
        self.herald, self.config, self.jobs = herald, config, jobs
        self.times = []  # seconds of each delivery that was taken at its first try
        self.status = {}  # path -> the final exit status
        self.tempfails = 0
        self.killed = 0
        self.attempts = 0
        self.running = {}  # pid -> Popen
        self.said = {}  # path -> what the herald wrote on standard error when it failed
        self.cpu = 0.0  # seconds of CPU the herald processes used
        self.lock = threading.Lock()

    def feed(self, paths, during=None):
        """Feeds paths; during(progress) is called between mails with the share done."""
        pending = list(reversed(paths))
        retry = []  # (not before, path)
        done = [0]
        total = len(paths)

        def worker():
            while True:
                with self.lock:
                    now = time.monotonic()
                    path = None
                    if pending:
                        path = pending.pop()
                        first = path not in self.status
                    else:
                        ready = [r for r in retry if r[0] <= now]
                        if ready:
                            retry.remove(ready[0])
                            path, first = ready[0][1], False
                        elif not retry:
                            return
                if path is None:
                    time.sleep(0.05)
                    continue
                started = time.monotonic()
                with open(path, "rb") as stdin, tempfile.TemporaryFile() as err:
                    p = subprocess.Popen([self.herald, "--config", self.config, "deliver"],
                                         stdin=stdin, stdout=subprocess.DEVNULL, stderr=err)
                    with self.lock:
                        self.running[p.pid] = p
                    # Waited for without reaping, so that kill_one, which holds the lock,
                    # never signals a pid the system may have given to another process.
                    os.waitid(os.P_PID, p.pid, os.WEXITED | os.WNOWAIT)
                    with self.lock:
                        self.running.pop(p.pid, None)
                    _, status, usage = os.wait4(p.pid, 0)
                    rc = p.returncode = os.waitstatus_to_exitcode(status)
                    err.seek(0)
                    said = err.read(4096).decode(errors="replace").strip()
                took = time.monotonic() - started
                with self.lock:
                    self.cpu += usage.ru_utime + usage.ru_stime
                    self.attempts += 1
                    if rc in (EX_TEMPFAIL, -signal.SIGKILL):
                        if rc == EX_TEMPFAIL:
                            self.tempfails += 1
                        else:
                            self.killed += 1
                        self.status[path] = rc
                        retry.append((time.monotonic() + 0.2, path))
                        continue
                    if first and path not in self.status:
                        self.times.append(took)
                    self.status[path] = rc
                    if rc not in (0, EX_NOTMAIL):
                        self.said[path] = said
                    done[0] += 1

        threads = [threading.Thread(target=worker, daemon=True) for _ in range(self.jobs)]
        started = time.monotonic()
        for t in threads:
            t.start()
        while any(t.is_alive() for t in threads):
            if during:
                during(done[0] / max(1, total))
            time.sleep(0.01)
        for t in threads:
            t.join()
        return time.monotonic() - started

    def kill_one(self, rnd):
        with self.lock:
            if self.running:
                os.kill(rnd.choice(list(self.running)), signal.SIGKILL)


class MaildirFeeder:
    """The other way in: `jobs` resident `maildir DIR --watch` processes, one Maildir
    each, the mail dealt out to them in turn. Measures how much of a delivery's cost is
    the start of a process."""

    def __init__(self, herald, config, jobs, folder):
        self.herald, self.config, self.jobs = herald, config, jobs
        self.boxes = [os.path.join(folder, "box%d" % i) for i in range(jobs)]
        for box in self.boxes:
            for sub in ("tmp", "new", "cur"):
                os.makedirs(os.path.join(box, sub))
        self.watchers = [subprocess.Popen([herald, "--config", config, "maildir", box,
                                           "--watch"], stdout=subprocess.DEVNULL,
                                          stderr=subprocess.DEVNULL) for box in self.boxes]
        self.times, self.status = [], {}
        self.tempfails = self.killed = self.attempts = 0
        self.cpu = 0.0

    def feed(self, paths, during=None):
        started = time.monotonic()
        placed = {}
        for k, path in enumerate(paths):
            box = self.boxes[k % self.jobs]
            name = "%s.%d.load" % (os.path.basename(path), k)
            shutil.copyfile(path, os.path.join(box, "tmp", name))
            os.rename(os.path.join(box, "tmp", name), os.path.join(box, "new", name))
            placed[os.path.join(box, "cur", name + ":2,S")] = (path, time.monotonic())
        while placed:
            for done in [c for c in placed if os.path.exists(c)]:
                path, _ = placed.pop(done)
                # A mail that is no mail is moved on too, with nobody to tell.
                self.status[path] = EX_NOTMAIL if self.kind_of(path) == "notmail" else 0
                self.attempts += 1
            time.sleep(0.01)
        return time.monotonic() - started

    def stop(self):
        for w in self.watchers:
            w.send_signal(signal.SIGTERM)
        for w in self.watchers:
            _, _, usage = os.wait4(w.pid, 0)
            w.returncode = 0
            self.cpu += usage.ru_utime + usage.ru_stime


def herald_command(herald, config, args, clock=None):
    env = dict(os.environ)
    if clock:
        env["TILTMATCH_HERALD_CLOCK"] = str(clock)
    return subprocess.run([herald, "--config", config] + args, env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE)


# --- one run ---------------------------------------------------------------------------


def percentile(values, q):
    if not values:
        return 0.0
    s = sorted(values)
    return s[min(len(s) - 1, int(q * len(s)))]


class Run:
    def __init__(self, args, tmp, store_kind, fault, cluster, messages, players):
        self.args, self.fault, self.messages, self.players = args, fault, messages, players
        name = "%s_%s" % (store_kind, fault or "load")
        self.dir = os.path.join(tmp, name)
        os.makedirs(os.path.join(self.dir, "state"))
        os.makedirs(os.path.join(self.dir, "mails"))
        self.store = (SqliteStore(self.dir) if store_kind == "sqlite"
                      else PostgresStore(cluster, "load_" + name))
        self.smtp = SmtpServer(os.path.join(self.dir, "smtp"))
        self.config = os.path.join(self.dir, "herald.ini")
        with open(self.config, "w") as f:
            f.write("[herald]\nAddress = %s\nStateDir = %s/state\n%s\n[mail]\nTransport = smtp\n"
                    "SmtpUrl = smtp://127.0.0.1:%d\nSent = %s/sent/\n"
                    % (HERALD_ADDRESS, self.dir, self.store.setting, self.smtp.port, self.dir))
        self.rnd = random.Random(args.seed)
        self.plan = Plan(os.path.join(self.dir, "mails"), args.loadgen)
        if args.intake == "maildir":
            self.feeder = MaildirFeeder(args.herald, self.config, args.jobs,
                                        os.path.join(self.dir, "maildirs"))
            self.feeder.kind_of = lambda path: self.plan.info[path][1]
        else:
            self.feeder = Feeder(args.herald, self.config, args.jobs)
        self.failures = []
        self.notes = []

    def check(self, ok, text):
        if not ok:
            self.failures.append(text)

    # The knights' mail, phase by phase: the responses need the references the herald
    # gave the challenges.
    def first_phases(self):
        rnd, plan, n, p = self.rnd, self.plan, self.messages, self.players
        register = [turn_line(plan, "challenge", "fmao.%d@players.test" % i, knight(i),
                              ["-", str(i)]) for i in range(p)]
        rnd.shuffle(register)
        challenges, chats = int(n * 0.33), int(n * 0.07)
        junk, dups = int(n * 0.05), int(n * 0.04)
        mixed = []
        for k in range(challenges):
            a, b = rnd.sample(range(p), 2)
            mixed.append(turn_line(plan, "challenge", "ch.%d@players.test" % k, knight(a),
                                   [knight(b)[1], str(k + 100)]))
        for k in range(chats):
            a, b = rnd.sample(range(p), 2)
            mixed.append(turn_line(plan, "chat", "chat.%d@players.test" % k, knight(a),
                                   [knight(b)[1], str(k)]))
        mixed += junk_mails(plan, junk, rnd, "a")
        rnd.shuffle(mixed)
        paths = plan.build(register) + plan.build(mixed)
        taken = [x for x in paths if plan.info[x][1] not in ("notmail",)]
        repeats = []
        for k in range(dups):
            original = rnd.choice(taken)
            repeats.append(repeat_of(plan, original, rnd, fresh_id=k % 2 == 1))
        plan.build(repeats)
        return interleave(paths, [(r[0], r[3] and self.path_of(r[3])) for r in repeats], rnd)

    def path_of(self, mid):
        for path, (m, _, _) in self.plan.info.items():
            if m == mid and self.plan.info[path][2] is None:
                return path
        return None

    def open_matches(self):
        rows = self.store.rows(
            "SELECT m.reference, p.email, m.opponent_email FROM matches m JOIN players p ON "
            "p.id = m.challenger WHERE m.state = 'open' ORDER BY m.reference")
        return [(int(r[0]), r[1], r[2]) for r in rows]

    def last_phase(self, budget):
        rnd, plan = self.rnd, self.plan
        matches = self.open_matches()
        rnd.shuffle(matches)
        emails = {knight(i)[0]: knight(i) for i in range(self.players)}
        seconds = max(1, budget // 25)
        dups = max(1, budget // 25)
        answers = min(len(matches), budget - seconds - dups)
        lines = []
        self.responded = set()
        for k, (ref, challenger, opponent) in enumerate(matches[:answers]):
            lines.append(turn_line(plan, "response", "re.%d@players.test" % ref,
                                   emails[opponent], [str(ref), challenger, str(k)]))
            self.responded.add(ref)
        # A second, different answer to an answered challenge: the first counts.
        for k, (ref, challenger, opponent) in enumerate(matches[:seconds]):
            lines.append(turn_line(plan, "response", "re2.%d@players.test" % ref,
                                   emails[opponent], [str(ref), challenger, str(k + 7)]))
        # Whatever the budget still holds: more Parleygrams.
        for k in range(budget - len(lines) - dups):
            a, b = rnd.sample(range(self.players), 2)
            lines.append(turn_line(plan, "chat", "chat2.%d@players.test" % k, knight(a),
                                   [knight(b)[1], str(k)]))
        rnd.shuffle(lines)
        paths = plan.build(lines)
        responses = [x for x in paths if plan.info[x][1] == "response"]
        repeats = [repeat_of(plan, rnd.choice(responses or paths), rnd, fresh_id=k % 2 == 0)
                   for k in range(dups)]
        plan.build(repeats)
        return interleave(paths, [(r[0], self.path_of(r[3])) for r in repeats], rnd)

    def fault_during(self, phase):
        """What goes wrong while the mail is fed, as a function of the share fed."""
        state = {"on": False, "done": False, "since": 0.0, "last": 0.0}
        hold = self.args.fault_seconds
        if self.fault == "database" and self.store.kind == "sqlite":
            hold = max(hold, SqliteStore.busy_timeout + 1.5)

        # Kills follow the mail taken, not the clock: on a slow or busy machine a kill
        # every few milliseconds would strike every delivery before it ends.
        every = max(4, self.messages // 200)

        def during(share):
            now = time.monotonic()
            if self.fault == "kill":
                taken = int(share * self.messages)
                if 0.1 <= share <= 0.9 and taken - state["last"] >= every:
                    state["last"] = taken
                    self.feeder.kill_one(self.rnd)
                return
            if not state["on"] and not state["done"] and share >= 0.3:
                state["on"], state["since"] = True, now
                if self.fault == "database":
                    self.store.go_away()
                else:
                    self.smtp.refuse(True)
            elif state["on"] and now - state["since"] >= hold:
                state["on"], state["done"] = False, True
                if self.fault == "database":
                    self.store.come_back()
                else:
                    self.smtp.refuse(False)

        def finish():
            # A phase that ended while the fault held is brought back before the next.
            if state["on"]:
                state["on"], state["done"] = False, True
                if self.fault == "database":
                    self.store.come_back()
                else:
                    self.smtp.refuse(False)

        return during, finish

    def go(self):
        log("== %s%s: %d knights, %d mails, %d deliveries at once" % (
            self.store.kind, " (fault: %s)" % self.fault if self.fault else "",
            self.players, self.messages, self.args.jobs))
        first = self.first_phases()
        fed = 0.0
        store_cpu, smtp_cpu = self.store.cpu(), cpu_seconds(self.smtp.proc.pid)
        during, finish = self.fault_during(1) if self.fault else (None, None)
        fed += self.feeder.feed(first, during)
        if finish:
            finish()
        store_cpu -= self.store.cpu()
        smtp_cpu -= cpu_seconds(self.smtp.proc.pid)
        last = self.last_phase(self.messages - len(first))
        store_cpu += self.store.cpu()
        smtp_cpu += cpu_seconds(self.smtp.proc.pid)
        during, finish = self.fault_during(2) if self.fault else (None, None)
        # The database and mail server faults strike once, in the first phase.
        fed += self.feeder.feed(last, during if self.fault == "kill" else None)
        total = len(first) + len(last)
        if isinstance(self.feeder, MaildirFeeder):
            # Their database connections end with them, and their server processes'
            # time is counted.
            self.feeder.stop()
            time.sleep(0.5)
        self.store_cpu = (self.store.cpu() - store_cpu) / total * 1000
        self.smtp_cpu = (cpu_seconds(self.smtp.proc.pid) - smtp_cpu) / total * 1000
        self.herald_cpu = self.feeder.cpu / total * 1000
        self.handle_ms = self.herald_times()
        self.rate = total / fed
        self.p50 = percentile(self.feeder.times, 0.50) * 1000
        self.p99 = percentile(self.feeder.times, 0.99) * 1000
        self.total = total
        # Whatever is still queued (mail refused by the server waits for its retry time):
        # a flush a day later sends it.
        r = herald_command(self.args.herald, self.config, ["flush"],
                           clock=int(time.time()) + 2 * 86400)
        self.check(r.returncode == 0, "flush answered %d: %s" % (r.returncode, r.stderr))
        self.verify()
        self.smtp.stop()
        return self

    def herald_times(self):
        """The herald's own time per mail, from the line it logs for each: reading the
        mail and its transaction, without the process around it."""
        ms = []
        with open(os.path.join(self.dir, "state", "herald.log"), errors="replace") as f:
            for line in f:
                at = line.rfind(" ms=")
                if " message id=" in line and at > 0:
                    ms.append(int(line[at + 4:].strip() or 0))
        return percentile(ms, 0.5), percentile(ms, 0.99)

    def verify(self):
        info, status = self.plan.info, self.feeder.status
        q = self.store.rows
        # Every mail ended taken (0) or refused as no mail (65); none was left behind.
        for path, (mid, kind, _) in info.items():
            want = EX_NOTMAIL if kind == "notmail" else 0
            if status.get(path) != want:
                said = self.feeder.said.get(path) if hasattr(self.feeder, "said") else None
                self.check(False, "%s (%s) ended with status %s%s" % (
                    path, kind, status.get(path), ": " + said if said else ""))
        # A mail and its repeats are one: whichever came first is recorded.
        group = {}
        for mid, kind, rep in info.values():
            if mid:
                group[mid] = rep or mid
        recorded = {group.get(r[0].strip("<>")) for r in
                    q("SELECT message_id FROM messages WHERE message_id IS NOT NULL")}
        lost = [mid for path, (mid, kind, rep) in info.items()
                if kind != "notmail" and status.get(path) == 0 and group[mid] not in recorded]
        self.lost = len(lost)
        self.check(not lost, "%d accepted mails are not recorded, e.g. %s" % (len(lost),
                                                                              lost[:3]))
        rows = q("SELECT COUNT(*) FROM messages")
        self.recorded = int(rows[0][0])
        # Each decided match has exactly one result mail to each knight, every knight's
        # tally counts each match once, and every challenge answered was decided.
        twice = q("SELECT reference, COUNT(*) FROM outgoing WHERE kind = 'result' GROUP BY "
                  "reference HAVING COUNT(*) <> 2")
        decided = int(q("SELECT COUNT(*) FROM matches WHERE state = 'decided'")[0][0])
        played = int(q("SELECT COALESCE(SUM(played), 0) FROM players")[0][0])
        results = int(q("SELECT COUNT(DISTINCT reference) FROM outgoing WHERE kind = "
                        "'result'")[0][0])
        self.decided = decided
        self.decided_twice = len(twice) + (played - 2 * decided) // 2
        self.check(not twice, "%d matches have other than two result mails" % len(twice))
        self.check(played == 2 * decided, "the knights played %d times in %d decided matches"
                   % (played, decided))
        self.check(results == decided, "%d matches decided, %d with results" % (decided,
                                                                                  results))
        self.check(decided == len(self.responded), "%d challenges answered, %d decided" % (
            len(self.responded), decided))
        # The queue: one row per Message-ID, all sent, each received by the server once
        # (a receipt goes again, with its Message-ID, when its move is sent again).
        rows = int(q("SELECT COUNT(*) FROM outgoing")[0][0])
        distinct = int(q("SELECT COUNT(DISTINCT message_id) FROM outgoing")[0][0])
        unsent = int(q("SELECT COUNT(*) FROM outgoing WHERE sent_at IS NULL")[0][0])
        self.retried = int(q("SELECT COUNT(*) FROM outgoing WHERE attempts > 1")[0][0])
        self.queued, self.unsent, self.queued_twice = rows, unsent, rows - distinct
        self.check(rows == distinct, "%d outgoing rows, %d Message-IDs" % (rows, distinct))
        self.check(unsent == 0, "%d outgoing mails were never sent" % unsent)
        got = self.smtp.message_ids()
        seen = {}
        for mid, subject in got:
            seen.setdefault(mid, [0, subject])[0] += 1
        queued_ids = {r[0] for r in q("SELECT message_id FROM outgoing")}
        missing = queued_ids - set(seen)
        self.check(not missing, "%d queued mails never reached the server" % len(missing))
        again = [(m, c) for m, (c, s) in seen.items()
                 if c > 1 and not s.startswith("Corvane Tiltmatch receipt")]
        self.receipts_again = sum(c - 1 for m, (c, s) in seen.items()
                                  if c > 1 and s.startswith("Corvane Tiltmatch receipt"))
        self.mailed_twice = len(again)
        self.smtp_received = len(got)
        if self.fault == "kill":
            # A process killed between the server's "250" and marking the mail sent has
            # it sent again, with the same Message-ID: the receiver sees one message.
            self.check(len(again) <= self.feeder.killed,
                       "%d mails reached the server twice" % len(again))
        else:
            self.check(not again, "%d mails reached the server twice, e.g. %s" % (
                len(again), again[:2]))
        extra = set(seen) - queued_ids
        self.check(not extra, "%d mails at the server were never queued" % len(extra))

    def report(self):
        f = self.feeder
        lines = ["   %d mails in %.1f s: %.0f mails/s; per delivery p50 %.1f ms, p99 %.1f ms" % (
            self.total, self.total / self.rate, self.rate, self.p50, self.p99)
            if self.args.intake == "deliver" else
            "   %d mails in %.1f s: %.0f mails/s through %d maildir watchers" % (
                self.total, self.total / self.rate, self.rate, self.args.jobs),
            "   the herald's own time per mail (its log): p50 %d ms, p99 %d ms" % self.handle_ms,
            "   CPU per mail: herald processes %.1f ms, database server %s, mail server "
            "%.1f ms" % (self.herald_cpu,
                         # A server stopped and started again counts afresh.
                         "%.1f ms" % self.store_cpu if self.store_cpu >= 0 else "-",
                         self.smtp_cpu),
            "   recorded %d, decided %d, queued %d (unsent %d; tried more than once, refused first "
            "or a receipt sent again: %d), at "
            "the server %d (receipts sent again for repeated moves: %d)" % (
                self.recorded, self.decided, self.queued, self.unsent, self.retried,
                self.smtp_received, self.receipts_again),
            "   lost %d, decided twice %d, queued twice %d, mailed twice %d; answered 75: %d, "
            "killed: %d, deliveries %d" % (self.lost, self.decided_twice,
                                           self.queued_twice, self.mailed_twice,
                                           f.tempfails, f.killed, f.attempts)]
        if self.fault == "database":
            self.check(f.tempfails > 0, "no delivery answered 75 while the database was away")
        if self.fault == "kill":
            self.check(f.killed > 0, "no herald process was killed")
        for line in lines:
            log(line)
        for failure in self.failures:
            log("   FAILED: " + failure)
        log("   %s" % ("all checks passed" if not self.failures else "CHECKS FAILED"))
        return not self.failures


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--herald", required=True)
    ap.add_argument("--loadgen", required=True)
    ap.add_argument("--messages", type=int, default=20000)
    ap.add_argument("--players", type=int, default=2000)
    ap.add_argument("--jobs", type=int, default=8)
    ap.add_argument("--cpus", type=int, default=8, help="CPUs the whole run may use")
    ap.add_argument("--fault-messages", type=int, default=2000)
    ap.add_argument("--fault-seconds", type=float, default=3.0)
    ap.add_argument("--stores", default="sqlite,postgresql")
    ap.add_argument("--faults", default="database,smtp,kill")
    ap.add_argument("--faults-only", action="store_true")
    ap.add_argument("--no-faults", action="store_true")
    ap.add_argument("--seed", type=int, default=29)
    ap.add_argument("--intake", choices=("deliver", "maildir"), default="deliver",
                    help="maildir: resident `maildir --watch` processes instead (no faults)")
    ap.add_argument("--keep", action="store_true", help="keep the run folders")
    args = ap.parse_args()
    # A run stopped from outside still stops its cluster and mail server.
    signal.signal(signal.SIGTERM, lambda *_: (_ for _ in ()).throw(KeyboardInterrupt()))
    cpus = sorted(os.sched_getaffinity(0))[:args.cpus]
    os.sched_setaffinity(0, cpus)
    log("herald load run on %d CPUs (%s)" % (len(cpus), ",".join(map(str, cpus))))
    tmp = tempfile.mkdtemp(prefix="herald_load.")
    stores = args.stores.split(",")
    cluster, state = None, None
    ok = True
    try:
        if "postgresql" in stores:
            cluster, state, said = start_cluster(tmp)
            log(said)
            if not cluster:
                log("no PostgreSQL server to run on: SQLite only")
                stores.remove("postgresql")
                if not stores:
                    return 77
        for store in stores:
            runs = []
            if not args.faults_only:
                runs.append((None, args.messages, args.players))
            if not args.no_faults and args.intake == "deliver":
                fm = args.messages if args.faults_only else args.fault_messages
                fp = args.players if args.faults_only else max(50, args.players * fm //
                                                               args.messages)
                runs += [(fault, fm, fp) for fault in args.faults.split(",")]
            for fault, messages, players in runs:
                ok = Run(args, tmp, store, fault, cluster, messages, players).go().report() \
                    and ok
    finally:
        if state:
            stop_cluster(state)
        if args.keep:
            log("run folders kept in " + tmp)
        else:
            shutil.rmtree(tmp, ignore_errors=True)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
