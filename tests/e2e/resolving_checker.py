#!/usr/bin/env python3
"""A checker that resolves pasted topic addresses, for the end-to-end tests of adding a topic by
its address: it knows one topic, refuses every other address, and answers the title and count of
its topic in Windows-1251.

Usage: resolving_checker.py LOG. Listens on a free port of 127.0.0.1, prints
"listening on http://127.0.0.1:PORT" and appends the target of every request, as it arrived, to
LOG.
"""
import http.server
import sys
import urllib.parse

SCRIPT = "/forums/post_test.php"
TOPIC_ADDRESS = "https://forum.example.org/t/как-подключить/4711"
TOPIC = "4711"
TITLE = "Как подключить сокет"
COUNT = "7"


class Checker(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        with open(sys.argv[1], "a", encoding="ascii", errors="backslashreplace") as log:
            log.write(self.path + "\n")
        path, _, query = self.path.partition("?")
        if path != SCRIPT:
            return self.answer(404, b"not found")
        if query.startswith("address="):
            address = urllib.parse.unquote(query[len("address="):], errors="strict")
            if address == TOPIC_ADDRESS:
                return self.answer(200, TOPIC.encode(), {"X-Temoscope-Address": "topic"})
            return self.answer(422, b"no engine reads a topic from this address",
                               {"X-Temoscope-Refusal": "not-a-topic"})
        fields = query.split("&")
        known = fields[0] == "post_id=" + TOPIC
        if fields[1:] == ["name"]:
            return self.answer(200, TITLE.encode("cp1251") if known else b"")
        if fields[1:] == ["how_many"]:
            return self.answer(200, COUNT.encode() if known else b"-1")
        return self.answer(400, b"ask for name or how_many")

    def answer(self, status, body, headers=None):
        self.send_response(status)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        for name, value in (headers or {}).items():
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Checker)
    print(f"listening on http://127.0.0.1:{server.server_address[1]}", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
