#!/usr/bin/python3
"""Runs Linux helper programs for tests that cannot run them themselves.

A Windows test program under Wine can start a Linux program but gets neither
its output nor a way to signal it. It connects to this host over loopback
instead, and the host runs the program for it: one connection, one child.

Only the commands given with --allow run: a program, and the arguments its
request must begin with (an interpreter with the one script it may run, say);
any other request is refused.

Protocol: every message is one line of UTF-8 JSON ending in "\\n"; byte
strings travel in base64.

  client, first line   {"program": "/path/or/name", "arguments": ["..."]}
                       A bare name is looked up on the host's PATH.
  client, then         {"op": "stdin", "data": "<base64>"}
                       {"op": "closeStdin"}
                       {"op": "signal", "name": "TERM" | "KILL" | "STOP" | "CONT"}
  host                 {"event": "started", "pid": 1234}
                       {"event": "output", "data": "<base64>"}   standard output
                       {"event": "signalled", "name": "STOP", "ok": true}
                                                      one for each "signal"
                       {"event": "finished", "exitCode": 0}    or
                       {"event": "finished", "signal": 15}     after all output
                       {"event": "error", "message": "..."}     refused request
                                                      or bad message
  The host closes the connection after "finished" or "error".

The child's standard error is the host's. When the connection drops before
the child ends, the child gets SIGCONT, SIGTERM and, when it has not ended
after --grace seconds, SIGKILL. On SIGTERM or SIGINT, and with --watch-stdin
when its standard input ends, the host ends every child that way and exits.

Python 3 standard library only.
"""

import argparse
import asyncio
import base64
import ipaddress
import json
import os
import shlex
import shutil
import signal
import sys

REQUEST_BOUND_S = 10
OUTPUT_DRAIN_BOUND_S = 5
LINE_LIMIT = 1 << 20
SIGNALS = {"TERM": signal.SIGTERM, "KILL": signal.SIGKILL,
           "STOP": signal.SIGSTOP, "CONT": signal.SIGCONT}


class Refused(Exception):
    pass


def resolve(program):
    """The absolute path of program: as given, or found on PATH for a bare name."""
    if os.path.isabs(program):
        return os.path.normpath(program)
    if "/" in program:
        raise Refused("relative program path %r: give an absolute path or a bare name"
                      % program)
    found = shutil.which(program)
    if not found:
        raise Refused("program %r not found on the host's PATH" % program)
    return os.path.normpath(os.path.abspath(found))


def send(writer, message):
    writer.write(json.dumps(message).encode("utf-8") + b"\n")


class Host:
    def __init__(self, allowed, grace, max_children):
        self.allowed = allowed
        self.grace = grace
        self.max_children = max_children
        self.sessions = {}  # task -> its connection's writer

    async def accept(self, reader, writer):
        task = asyncio.current_task()
        self.sessions[task] = writer
        try:
            await self.serve(reader, writer)
        finally:
            del self.sessions[task]

    async def close(self):
        """Drops every connection: each session then ends its child as for a client gone."""
        sessions = dict(self.sessions)
        for writer in sessions.values():
            writer.transport.abort()
        await asyncio.gather(*sessions, return_exceptions=True)

    async def serve(self, reader, writer):
        try:
            try:
                process = await self.start(reader)
            except (Refused, asyncio.TimeoutError, ValueError) as error:
                message = str(error) or "no request within %d s" % REQUEST_BOUND_S
                print("processhost: refused: %s" % message, file=sys.stderr, flush=True)
                send(writer, {"event": "error", "message": message})
                return
            send(writer, {"event": "started", "pid": process.pid})
            await self.supervise(process, reader, writer)
        finally:
            writer.close()

    async def start(self, reader):
        line = await asyncio.wait_for(reader.readline(), REQUEST_BOUND_S)
        try:
            request = json.loads(line)
            program, arguments = request["program"], request.get("arguments", [])
        except (ValueError, KeyError, TypeError):
            raise Refused("the first line must be a JSON request with a program")
        if not isinstance(program, str) or not isinstance(arguments, list) \
                or not all(isinstance(argument, str) for argument in arguments):
            raise Refused("program must be a string and arguments a list of strings")
        path = resolve(program)
        if not any(path == allowed[0] and arguments[:len(allowed) - 1] == list(allowed[1:])
                   for allowed in self.allowed):
            raise Refused("%s is not allowed here" % " ".join([path] + arguments[:1]))
        if len(self.sessions) > self.max_children:
            raise Refused("already %d children running" % self.max_children)
        try:
            return await asyncio.create_subprocess_exec(
                path, *arguments, stdin=asyncio.subprocess.PIPE,
                stdout=asyncio.subprocess.PIPE, stderr=None)
        except OSError as error:
            raise Refused("cannot start %s: %s" % (path, error))

    async def supervise(self, process, reader, writer):
        output = asyncio.create_task(self.forward_output(process, writer))
        commands = asyncio.create_task(self.obey(process, reader, writer))
        ended = asyncio.create_task(process.wait())
        await asyncio.wait({commands, ended}, return_when=asyncio.FIRST_COMPLETED)
        if ended.done():
            commands.cancel()
            # A grandchild may still hold the output open: bounded.
            await asyncio.wait({output}, timeout=OUTPUT_DRAIN_BOUND_S)
            output.cancel()
            code = process.returncode
            send(writer, {"event": "finished", "exitCode": code} if code >= 0
                 else {"event": "finished", "signal": -code})
            try:
                await writer.drain()
            except ConnectionError:
                pass
            return
        output.cancel()
        await self.end(process)

    async def forward_output(self, process, writer):
        while True:
            data = await process.stdout.read(65536)
            if not data:
                return
            send(writer, {"event": "output", "data": base64.b64encode(data).decode("ascii")})
            try:
                await writer.drain()
            except ConnectionError:
                return

    async def obey(self, process, reader, writer):
        """Carries out the client's messages until it disconnects or breaks the protocol."""
        while True:
            try:
                line = await reader.readline()
            except (ValueError, ConnectionError):
                return
            if not line:
                return
            try:
                message = json.loads(line)
                op = message["op"]
                if op == "stdin":
                    process.stdin.write(base64.b64decode(message["data"], validate=True))
                    await process.stdin.drain()
                elif op == "closeStdin":
                    process.stdin.close()
                elif op == "signal":
                    name = message["name"]
                    send(writer, {"event": "signalled", "name": name,
                                  "ok": self.signal(process, SIGNALS[name])})
                else:
                    raise KeyError(op)
            except (ValueError, KeyError, TypeError) as error:
                send(writer, {"event": "error", "message": "bad message %r (%s)"
                              % (line[:200].decode("utf-8", "replace"), error)})
                return
            except ConnectionError:
                pass  # the child closed its input: as a pipe would, ignore

    @staticmethod
    def signal(process, number):
        if process.returncode is not None:
            return False
        try:
            process.send_signal(number)
            return True
        except ProcessLookupError:
            return False

    async def end(self, process):
        """Ends a child whose client went away: stopped children must run to see SIGTERM."""
        self.signal(process, signal.SIGCONT)
        self.signal(process, signal.SIGTERM)
        try:
            await asyncio.wait_for(process.wait(), self.grace)
        except asyncio.TimeoutError:
            print("processhost: pid %d ignored SIGTERM for %g s, killing it"
                  % (process.pid, self.grace), file=sys.stderr, flush=True)
            self.signal(process, signal.SIGKILL)
            # Dead for sure; only a grandchild holding its output could keep
            # this waiting.
            try:
                await asyncio.wait_for(process.wait(), self.grace)
            except asyncio.TimeoutError:
                pass


def listen_address(text):
    host, _, port = text.rpartition(":")
    host = host.strip("[]")
    if not ipaddress.ip_address(host).is_loopback:
        raise argparse.ArgumentTypeError("%s is not a loopback address" % host)
    return host, int(port)


def allowed_command(text):
    """A program with the leading arguments it must be run with, as a tuple."""
    words = shlex.split(text)
    if not words:
        raise argparse.ArgumentTypeError("empty command")
    try:
        return (resolve(words[0]),) + tuple(words[1:])
    except Refused as error:
        raise argparse.ArgumentTypeError(str(error))


async def watch_stdin(stop):
    reader = asyncio.StreamReader()
    loop = asyncio.get_running_loop()
    await loop.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
    while await reader.read(4096):
        pass
    stop.set()


async def run(options):
    host = Host(set(options.allow), options.grace, options.max_children)
    stop = asyncio.Event()
    loop = asyncio.get_running_loop()
    for number in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(number, stop.set)
    # Held here: the event loop keeps only a weak reference to a task, and a
    # watcher collected while it waits would never tell that the input ended.
    watcher = asyncio.create_task(watch_stdin(stop)) if options.watch_stdin else None
    server = await asyncio.start_server(host.accept, *options.listen, limit=LINE_LIMIT)
    address, port = server.sockets[0].getsockname()[:2]
    print("listening on %s:%d" % (address, port), flush=True)
    await stop.wait()
    if watcher:
        watcher.cancel()
    server.close()
    await host.close()
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--listen", type=listen_address, required=True, metavar="ADDRESS:PORT",
                        help="loopback address and port (0: any free port)")
    parser.add_argument("--allow", type=allowed_command, action="append", default=[],
                        metavar="'PROGRAM [ARGUMENT...]'",
                        help="a program clients may run, with the arguments their requests "
                             "must begin with (repeatable)")
    parser.add_argument("--grace", type=float, default=5.0, metavar="SECONDS",
                        help="how long a child may take to end on SIGTERM (default 5)")
    parser.add_argument("--max-children", type=int, default=16,
                        help="children running at once (default 16)")
    parser.add_argument("--watch-stdin", action="store_true",
                        help="exit when standard input ends (held by the starting script)")
    return asyncio.run(run(parser.parse_args()))


if __name__ == "__main__":
    sys.exit(main())
