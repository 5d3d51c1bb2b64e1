#!/usr/bin/python3
"""Reference update server for Tarvik.

Serves feed.xml and installers from a directory over HTTP or HTTPS. Every POST
must carry the tool's check request: a compact JSON object with sorted keys
whose "hwinfo" and "extra" values are obscured payloads; the server reverses
them with the shared 64-bit key and rejects the request (400) when anything is
wrong. Each request is appended to a record file as one JSON line.

Optional behaviour for trying clients out: redirects, HTTP Basic
authentication, responses without a Content-Length, a feed that advertises a
wrong digest, slow delivery.

Python 3 standard library only.
"""

import argparse
import base64
import binascii
import hashlib
import http.server
import json
import re
import signal
import ssl
import struct
import sys
import threading
import time
import zlib
from pathlib import Path

CHECK_KEYS = ["currentVersion", "extra", "hwinfo", "machineId", "productHwtype", "productName"]
DOWNLOAD_KEYS = sorted(CHECK_KEYS + ["requestedVersion"])
FLAG_COMPRESSED = 0x01
FLAG_CHECKSUM = 0x02
CHUNK_SIZE = 4096


class PayloadError(Exception):
    pass


def crc16_x25(data):
    """CRC-16/X-25 (ISO 3309): reflected polynomial 0x1021, initial and final XOR 0xFFFF."""
    crc = 0xFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0x8408 if crc & 1 else crc >> 1
    return crc ^ 0xFFFF


def decrypt_payload(text, key):
    """Reverses the tool's payload obscuring; returns the original bytes."""
    try:
        raw = base64.b64decode(text.encode("ascii"), validate=True)
    except (binascii.Error, UnicodeEncodeError) as error:
        raise PayloadError("not Base64: %s" % error)
    if len(raw) < 3:
        raise PayloadError("too short: %d bytes" % len(raw))
    version, flags = raw[0], raw[1]
    if version != 3:
        raise PayloadError("unknown version %d" % version)
    if flags & ~(FLAG_COMPRESSED | FLAG_CHECKSUM):
        raise PayloadError("unknown flags 0x%02x" % flags)

    key_bytes = key.to_bytes(8, "little")
    scrambled = raw[2:]
    body = bytearray(len(scrambled))
    previous = 0
    for i, byte in enumerate(scrambled):
        body[i] = byte ^ key_bytes[i % 8] ^ previous
        previous = byte

    payload = bytes(body[1:])  # the first byte is random
    if flags & FLAG_CHECKSUM:
        if len(payload) < 2:
            raise PayloadError("checksum missing")
        expected = struct.unpack(">H", payload[:2])[0]
        payload = payload[2:]
        if crc16_x25(payload) != expected:
            raise PayloadError("checksum mismatch")
    if flags & FLAG_COMPRESSED:
        if len(payload) < 4:
            raise PayloadError("compressed payload too short")
        length = struct.unpack(">I", payload[:4])[0]
        try:
            payload = zlib.decompress(payload[4:])
        except zlib.error as error:
            raise PayloadError("bad compressed data: %s" % error)
        if len(payload) != length:
            raise PayloadError("length %d instead of %d" % (len(payload), length))
    return payload


def compact_json(value):
    return json.dumps(value, separators=(",", ":"), sort_keys=True, ensure_ascii=False).encode("utf-8")


def check_request(raw, key):
    """Checks a posted request body; returns (record, problems)."""
    record = {"body": None, "hwinfo": None, "extra": None}
    problems = []
    try:
        body = json.loads(raw.decode("utf-8"))
    except (UnicodeDecodeError, ValueError) as error:
        return record, ["body is not JSON: %s" % error]
    if not isinstance(body, dict):
        return record, ["body is not a JSON object"]
    record["body"] = body
    keys = list(body.keys())
    if keys not in (CHECK_KEYS, DOWNLOAD_KEYS):
        problems.append("unexpected keys %s" % keys)
    if compact_json(body) != raw:
        problems.append("body is not compact JSON with sorted keys")
    if not all(isinstance(value, str) for value in body.values()):
        problems.append("a value is not a string")
    elif not re.fullmatch(r"[0-9a-f]{40}", body.get("machineId", "")):
        problems.append("machineId is not 40 lower-case hexadecimal digits")
    for name in ("hwinfo", "extra"):
        text = body.get(name)
        if not isinstance(text, str):
            continue
        try:
            plain = decrypt_payload(text, key)
            value = json.loads(plain.decode("utf-8"))
        except (PayloadError, UnicodeDecodeError, ValueError) as error:
            problems.append("%s: %s" % (name, error))
            continue
        if not isinstance(value, dict) or compact_json(value) != plain:
            problems.append("%s is not a compact JSON object" % name)
        record[name] = value
    return record, problems


class Settings:
    def __init__(self, options):
        self.root = Path(options.root).resolve()
        self.key = int(options.key, 16)
        self.record = Path(options.record) if options.record else None
        self.redirects = dict(pair.split("=", 1) for pair in options.redirect)
        self.redirect_status = options.redirect_status
        self.auth = ("Basic " + base64.b64encode(options.auth.encode("utf-8")).decode("ascii")
                     if options.auth else None)
        self.content_length = not options.no_content_length
        self.wrong_digest = options.wrong_digest
        self.chunk_delay = options.chunk_delay / 1000.0
        self.lock = threading.Lock()


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        sys.stderr.write("%s - connection failed: %s\n" % (client_address[0], sys.exc_info()[1]))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "TarvikUpdateServer/1"
    settings = None  # set before serving

    def setup(self):
        # The TLS handshake runs here, on the connection's own thread, so a
        # stalled client never holds up the listening socket.
        if isinstance(self.request, ssl.SSLSocket):
            self.request.do_handshake()
        super().setup()

    def log_message(self, format, *args):
        sys.stderr.write("%s - %s\n" % (self.address_string(), format % args))

    def do_GET(self):
        self.answer(None)

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        self.answer(self.rfile.read(length))

    def record(self, entry):
        if self.settings.record is None:
            return
        # Closing the file hands the line to the system before the answer
        # leaves, so a client that has its answer finds its request recorded.
        with self.settings.lock, self.settings.record.open("a", encoding="utf-8") as file:
            file.write(json.dumps(entry, ensure_ascii=False) + "\n")

    def answer(self, raw):
        path = self.path.split("?", 1)[0]
        entry = {"method": self.command, "path": path,
                 "contentType": self.headers.get("Content-Type")}
        status, data, headers = self.decide(path, raw, entry)
        entry["status"] = status
        self.record(entry)
        self.reply(status, data, headers)

    def decide(self, path, raw, entry):
        """Returns (status, body, headers) of the answer; fills entry."""
        if self.settings.auth and self.headers.get("Authorization") != self.settings.auth:
            entry["authorized"] = False
            return (401, b"authentication required\n",
                    {"WWW-Authenticate": 'Basic realm="Tarvik updates"'})
        if raw is not None:
            checked, problems = check_request(raw, self.settings.key)
            if self.headers.get("Content-Type") != "application/json":
                problems.append("Content-Type is not application/json")
            entry.update(checked)
            entry["problems"] = problems
            if problems:
                return 400, ("\n".join(problems) + "\n").encode("utf-8"), None
        if path in self.settings.redirects:
            return (self.settings.redirect_status, b"",
                    {"Location": self.settings.redirects[path]})
        file = (self.settings.root / path.lstrip("/")).resolve()
        if self.settings.root not in file.parents or not file.is_file():
            return 404, b"not found\n", None
        data = file.read_bytes()
        if file.name == "feed.xml" and self.settings.wrong_digest:
            data = re.sub(rb'sha1="[^"]*"', b'sha1="' + b"0" * 40 + b'"', data)
        content_type = "application/xml" if file.suffix == ".xml" else "application/octet-stream"
        return 200, data, {"Content-Type": content_type}

    def reply(self, status, data, headers=None):
        self.send_response(status)
        for name, value in (headers or {}).items():
            self.send_header(name, value)
        if self.settings.content_length or status != 200:
            self.send_header("Content-Length", str(len(data)))
        else:
            # Without a length the end of the body is the end of the connection.
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        for start in range(0, len(data), CHUNK_SIZE):
            if start and self.settings.chunk_delay:
                time.sleep(self.settings.chunk_delay)
            self.wfile.write(data[start:start + CHUNK_SIZE])
            self.wfile.flush()


def decrypt_lines(key):
    """Reads one payload text per line; prints its Base64-encoded plain bytes or an error."""
    for line in sys.stdin:
        try:
            plain = decrypt_payload(line.strip(), key)
            print(base64.b64encode(plain).decode("ascii"))
        except PayloadError as error:
            print("ERROR: %s" % error)
        sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--key", required=True, help="shared 64-bit payload key, hexadecimal")
    parser.add_argument("--root", default=".", help="folder with feed.xml and the installers")
    parser.add_argument("--listen", default="127.0.0.1", help="address to bind (default 127.0.0.1)")
    parser.add_argument("--port", type=int, default=0, help="port (default 0: any free port)")
    parser.add_argument("--record", help="append each request as one JSON line to this file")
    parser.add_argument("--redirect", action="append", default=[], metavar="PATH=LOCATION",
                        help="answer PATH with a redirect to LOCATION (repeatable)")
    parser.add_argument("--redirect-status", type=int, default=302, help="redirect status")
    parser.add_argument("--auth", metavar="USER:PASSWORD", help="demand HTTP Basic authentication")
    parser.add_argument("--no-content-length", action="store_true",
                        help="send files without Content-Length and close the connection")
    parser.add_argument("--wrong-digest", action="store_true",
                        help="advertise a wrong sha1 for every entry of feed.xml")
    parser.add_argument("--chunk-delay", type=int, default=0, metavar="MS",
                        help="pause between 4 KiB chunks of a body")
    parser.add_argument("--tls-cert", help="serve HTTPS with this certificate (PEM)")
    parser.add_argument("--tls-key", help="private key of --tls-cert (PEM)")
    parser.add_argument("--decrypt", action="store_true",
                        help="decrypt payload texts read from standard input, one per line, and exit")
    options = parser.parse_args()

    if options.decrypt:
        decrypt_lines(int(options.key, 16))
        return 0

    Handler.settings = Settings(options)
    server = Server((options.listen, options.port), Handler)
    scheme = "http"
    if options.tls_cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(options.tls_cert, options.tls_key)
        server.socket = context.wrap_socket(server.socket, server_side=True,
                                            do_handshake_on_connect=False)
        scheme = "https"
    signal.signal(signal.SIGTERM, lambda *_: threading.Thread(target=server.shutdown).start())
    host, port = server.server_address[:2]
    print("listening on %s://%s:%d" % (scheme, host, port), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
