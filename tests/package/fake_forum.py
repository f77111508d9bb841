#!/usr/bin/env python3
"""A Discourse forum on 127.0.0.1 made of the bridge tests' fixtures: its front page and topic 1.
Prints "listening on http://127.0.0.1:PORT" once it serves; every other address is a 404."""
import http.server
import pathlib
import sys

fixtures = pathlib.Path(sys.argv[1])
pages = {
    "/": ("text/html; charset=utf-8", "discourse-front.html"),
    "/t/1.json": ("application/json", "discourse-1.json"),
}


class Forum(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        path = self.path.split("?")[0]
        if path not in pages:
            self.send_error(404)
            return
        kind, name = pages[path]
        body = (fixtures / name).read_bytes()
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Forum)
print(f"listening on http://127.0.0.1:{server.server_port}", flush=True)
server.serve_forever()
