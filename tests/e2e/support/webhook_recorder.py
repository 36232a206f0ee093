#!/usr/bin/python3
"""An HTTP server for tests on 127.0.0.1 and an ephemeral port: appends the body of every
POST to a file, one per line, and answers 200. The port goes into PORT_FILE once it listens.

Usage: webhook_recorder.py BODIES_FILE PORT_FILE
"""
import http.server
import os
import sys


class Recorder(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(min(length, 65536))
        with open(sys.argv[1], "ab") as out:
            out.write(self.path.encode() + b" " + body + b"\n")
        self.send_response(200)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Recorder)
with open(sys.argv[2] + ".part", "w") as port:
    port.write(str(server.server_port))
os.rename(sys.argv[2] + ".part", sys.argv[2])
server.serve_forever()
