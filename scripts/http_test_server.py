#!/usr/bin/env python3
"""HTTP server for the download tests: serves one folder on 127.0.0.1 and
offers failure modes as path prefixes that compose with any base address:

  /_status/<code>/<path>   answers <code> with a short body
  /_cut/<n>/<path>         announces the whole file, sends <n> bytes, closes
  /_slow/<ms>/<path>       waits <ms> milliseconds before answering
  /_drip/<ms>/<path>       sends the file one 1 KiB chunk every <ms> ms
  /_stall/<n>/<path>       sends <n> bytes, then keeps the connection silent
                           (up to 60 s) without closing it
  /_redirect/<port>/<path> answers 302 to http://127.0.0.1:<port>/<path>
  /_trickle/<ms>/<path>    sends the file one byte every <ms> ms
  /_chunked/<n>/<path>     sends the file in chunks of <n> bytes without a
                           Content-Length (chunked transfer encoding)

Everything else is a GET or HEAD of a file below the folder (404 when there
is none). Standard library only.

  http_test_server.py --dir DIR [--port 0] [--port-file FILE]
                      [--tls-cert PEM --tls-key PEM]
"""

import argparse
import http.server
import os
import posixpath
import socketserver
import ssl
import sys
import time
import urllib.parse

CHUNK = 1024


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "VantiroTest/1.0"
    root = "."

    def log_message(self, fmt, *args):  # quiet unless asked
        if os.environ.get("VANTIRO_HTTP_VERBOSE"):
            sys.stderr.write("http: " + (fmt % args) + "\n")

    def do_HEAD(self):
        self.handle_request(send_body=False)

    def do_GET(self):
        self.handle_request(send_body=True)

    # -- request handling -------------------------------------------------

    def handle_request(self, send_body):
        path = urllib.parse.urlsplit(self.path).path
        parts = [p for p in path.split("/") if p != ""]
        mode, arg = None, None
        if len(parts) >= 2 and parts[0] in ("_status", "_cut", "_slow", "_drip", "_stall",
                                                        "_redirect", "_trickle", "_chunked"):
            mode, arg = parts[0], parts[1]
            parts = parts[2:]
            try:
                arg = int(arg)
            except ValueError:
                return self.send_text(400, "bad argument\n", send_body)

        if mode == "_status":
            return self.send_text(arg, "status %d\n" % arg, send_body)
        if mode == "_redirect":
            self.send_response(302)
            self.send_header("Location", "http://127.0.0.1:%d/%s" % (arg, "/".join(parts)))
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if mode == "_slow":
            time.sleep(arg / 1000.0)

        data = self.read_file(parts)
        if data is None:
            return self.send_text(404, "not found\n", send_body)

        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if mode == "_chunked":
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            if send_body:
                try:
                    step = max(arg, 1)
                    for i in range(0, len(data), step):
                        part = data[i:i + step]
                        self.wfile.write(b"%x\r\n" % len(part) + part + b"\r\n")
                        self.wfile.flush()
                    self.wfile.write(b"0\r\n\r\n")
                except (BrokenPipeError, ConnectionResetError):
                    self.close_connection = True
            return
        self.send_header("Content-Length", str(len(data)))
        if mode in ("_cut", "_stall"):
            self.send_header("Connection", "close")
        self.end_headers()
        if not send_body:
            return
        try:
            if mode == "_cut":
                self.wfile.write(data[:arg])
                self.wfile.flush()
                self.close_connection = True
            elif mode == "_stall":
                self.wfile.write(data[:arg])
                self.wfile.flush()
                deadline = time.monotonic() + 60
                while time.monotonic() < deadline:
                    time.sleep(0.2)
                    try:  # ends early once the client has gone
                        self.connection.setblocking(False)
                        if self.connection.recv(1, 0x2) == b"":  # MSG_PEEK
                            break
                    except BlockingIOError:
                        pass
                    except OSError:
                        break
                    finally:
                        self.connection.setblocking(True)
                self.close_connection = True
            elif mode == "_trickle":
                for i in range(len(data)):
                    self.wfile.write(data[i:i + 1])
                    self.wfile.flush()
                    time.sleep(arg / 1000.0)
            elif mode == "_drip":
                for i in range(0, len(data), CHUNK):
                    self.wfile.write(data[i:i + CHUNK])
                    self.wfile.flush()
                    time.sleep(arg / 1000.0)
            else:
                self.wfile.write(data)
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True

    def read_file(self, parts):
        rel = posixpath.normpath("/".join(urllib.parse.unquote(p) for p in parts))
        if rel.startswith("..") or rel.startswith("/"):
            return None
        full = os.path.realpath(os.path.join(self.root, rel))
        root = os.path.realpath(self.root)
        if full != root and not full.startswith(root + os.sep):
            return None
        if not os.path.isfile(full):
            return None
        with open(full, "rb") as f:
            return f.read()

    def send_text(self, code, text, send_body):
        body = text.encode("ascii")
        self.send_response(code)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if send_body:
            self.wfile.write(body)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dir", required=True)
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--port-file")
    ap.add_argument("--tls-cert")
    ap.add_argument("--tls-key")
    a = ap.parse_args()

    Handler.root = os.path.abspath(a.dir)
    httpd = Server(("127.0.0.1", a.port), Handler)
    if a.tls_cert:
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(a.tls_cert, a.tls_key)
        httpd.socket = ctx.wrap_socket(httpd.socket, server_side=True)
    port = httpd.server_address[1]
    if a.port_file:
        tmp = a.port_file + ".tmp"
        with open(tmp, "w") as f:
            f.write("%d\n" % port)
        os.replace(tmp, a.port_file)
    else:
        print(port, flush=True)
    try:
        httpd.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
