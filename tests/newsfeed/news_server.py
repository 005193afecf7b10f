#!/usr/bin/env python3
"""A stand-in for the maker's news service, for the tests: serves one configured
answer on 127.0.0.1 and records every request it sees as a JSON line.

    news_server.py LOG STATUS BODY_FILE [--hang] [--expect-auth VALUE]

Prints the port it listens on as the first line of its output. With --hang it accepts
connections and never answers. With --expect-auth a request whose Authorization header
differs is answered 401."""
import http.server
import json
import sys
import threading
import time

log_path, status, body_path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
hang = "--hang" in sys.argv
expected_auth = None
if "--expect-auth" in sys.argv:
    expected_auth = sys.argv[sys.argv.index("--expect-auth") + 1]

with open(body_path, "rb") as f:
    body = f.read()

lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def handle_any(self):
        with lock, open(log_path, "a", encoding="utf-8") as log:
            log.write(json.dumps({"method": self.command, "path": self.path,
                                  "headers": {k: v for k, v in self.headers.items()}}) + "\n")
        if hang:
            time.sleep(3600)
            return
        code = status
        if expected_auth is not None and self.headers.get("Authorization") != expected_auth:
            code = 401
        self.send_response(code)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    do_GET = handle_any
    do_POST = handle_any

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
