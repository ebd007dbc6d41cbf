#!/usr/bin/python3
"""A loopback FTP server for the FTP tests.

usage: FtpServer.py ROOT PORTFILE LOGFILE

Serves ROOT on 127.0.0.1 at a free port for the user "user" with the
password "secret" (all rights), writes the port into PORTFILE once it
listens, and appends to LOGFILE one line per connection ("CONNECT") and per
command (its name). Names are passed through as bytes, UTF-8 or not.
A folder holding a file "drop-here" drops the connection when it is
listed; one holding "slow-here" answers a listing after two seconds; one
holding "no-mlsd" refuses MLSD (the client falls back to LIST). One holding
"listing-here" refuses MLSD and answers LIST with that file's bytes as
they are (a server's own listing, however odd); one holding "mlsd-here"
answers MLSD with that file's bytes the same way; one holding "stall-here"
never answers a listing at all (the rest of the server goes on).
"""
import os
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

root, port_file, log_file = sys.argv[1:4]
log = open(log_file, "a", buffering=1)


class Handler(FTPHandler):
    unicode_errors = "surrogateescape"
    # A wrong password is answered at once (not after three seconds).
    auth_failed_timeout = 0.1

    def on_connect(self):
        log.write("CONNECT\n")

    def pre_process_command(self, line, cmd, arg):
        log.write(cmd + "\n")
        if cmd in ("MLSD", "LIST", "NLST"):
            here = self.fs.ftp2fs(self.fs.cwd)
            if os.path.exists(os.path.join(here, "drop-here")):
                self.close()
                return
            if os.path.exists(os.path.join(here, "stall-here")):
                return
            if cmd == "MLSD" and (os.path.exists(os.path.join(here, "no-mlsd")) or
                                  os.path.exists(os.path.join(here, "listing-here"))):
                self.respond("500 Command \"MLSD\" not understood.")
                return
            if os.path.exists(os.path.join(here, "slow-here")):
                time.sleep(2)
        return super().pre_process_command(line, cmd, arg)


    def canned(self, name, cmd):
        """Sends the bytes of the file Name of the current folder as the
        listing cmd asks for; False when there is no such file."""
        canned = os.path.join(self.fs.ftp2fs(self.fs.cwd), name)
        if not os.path.exists(canned):
            return False
        with open(canned, "rb") as f:
            self.push_dtp_data(f.read(), isproducer=False, cmd=cmd)
        return True

    def ftp_LIST(self, path):
        if self.canned("listing-here", "LIST"):
            return path
        return super().ftp_LIST(path)

    def ftp_MLSD(self, path):
        if self.canned("mlsd-here", "MLSD"):
            return path
        return super().ftp_MLSD(path)


authorizer = DummyAuthorizer()
authorizer.add_user("user", "secret", root, perm="elradfmwMT")
Handler.authorizer = authorizer
Handler.banner = "test server ready"
server = FTPServer(("127.0.0.1", 0), Handler)
tmp = port_file + ".tmp"
with open(tmp, "w") as f:
    f.write(str(server.address[1]))
os.rename(tmp, port_file)
# Never outlives the test that started it (nor five minutes).
parent, started = os.getppid(), time.time()
while os.getppid() == parent and time.time() - started < 300:
    server.serve_forever(timeout=0.2, blocking=False)
server.close_all()
