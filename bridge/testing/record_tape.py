#!/usr/bin/env python3
"""Records a tape (Kelm Fare's tape format) from any host-protocol server.

Listens on a loopback port and passes every call on to the server; each terminal entry
with the pages fetched after it, and each XML request with its answer, becomes an item of
the tape, in order. The tape is rewritten (atomically) after every call.

    record_tape.py --upstream http://127.0.0.1:8470 --port 18480 --out TAPE.json
"""
import argparse
import http.client
import http.server
import json
import os
import threading
import urllib.parse

lock = threading.Lock()
tape = {"terminal": [], "xml": []}


def unwrap(entry):
    if entry.startswith("<FORMAT>"):
        entry = entry[8:]
    if entry.endswith("</FORMAT>"):
        entry = entry[:-9]
    return entry


def save(path):
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        json.dump(tape, f, ensure_ascii=False, indent=1)
        f.write("\n")
    os.replace(tmp, path)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--upstream", required=True)
    ap.add_argument("--port", type=int, required=True)
    ap.add_argument("--out", required=True)
    args = ap.parse_args()
    up = urllib.parse.urlparse(args.upstream)
    local = threading.local()

    class Proxy(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *a):
            pass

        def relay(self):
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length) if length else b""
            if not hasattr(local, "conn"):
                local.conn = http.client.HTTPConnection(up.hostname, up.port, timeout=120)
            headers = {k: v for k, v in self.headers.items() if k.lower() in ("authorization", "content-type")}
            local.conn.request(self.command, self.path, body=body, headers=headers)
            r = local.conn.getresponse()
            answer = r.read()
            self.record(body, r.status, answer)
            self.send_response(r.status)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(answer)))
            self.end_headers()
            self.wfile.write(answer)

        def record(self, body, status, answer):
            call = self.path.rsplit("/", 1)[-1]
            if call not in ("entry", "more", "xml"):
                return
            sent = json.loads(body or b"{}")
            got = json.loads(answer or b"{}")
            failure = None
            if status != 200:
                failure = got.get("error", {}).get("text", "host object failure")
            with lock:
                if call == "entry":
                    item = {"entry": unwrap(sent.get("text", ""))}
                    if failure is None:
                        item["pages"] = [got.get("lines", [])]
                    else:
                        item["fail"] = failure
                    tape["terminal"].append(item)
                elif call == "more" and failure is None and tape["terminal"]:
                    if got.get("lines") or got.get("more"):
                        tape["terminal"][-1].setdefault("pages", []).append(got.get("lines", []))
                elif call == "xml":
                    item = {"contains": sent.get("request", "")}
                    if failure is None:
                        item["answer"] = got.get("answer", "")
                    else:
                        item["fail"] = failure
                    tape["xml"].append(item)
                save(args.out)

        do_GET = do_POST = do_DELETE = relay

    save(args.out)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), Proxy)
    server.serve_forever()


if __name__ == "__main__":
    main()
