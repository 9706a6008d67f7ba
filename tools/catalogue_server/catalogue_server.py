#!/usr/bin/python3
"""A local VizieR mirror and Gaia TAP service for Vellumar's demo and tests.

Answers GET /viz-bin/asu-tsv?... on 127.0.0.1 with a NOMAD answer in the
layout the program reads: either the bytes of an answer file (read afresh for
every request, so a script may replace it) or an answer generated from a star
list. Answers GET /tap/sync?REQUEST=doQuery&LANG=ADQL&FORMAT=csv&QUERY=...
(an IVOA TAP synchronous query) with the Gaia DR3 answer as CSV, from a file
or from the star list; a request without those parameters gets the TAP error
document (a VOTable whose INFO QUERY_STATUS is ERROR) with status 400. Every
request is logged, a TAP query with its ADQL text. Nothing but the loopback
interface is used.

Usage:
  catalogue_server.py (--answer FILE | --stars FILE) [--gaia-answer FILE]
                      [--port N] [--port-file FILE] [--log FILE]
                      [--status CODE] [--tap-error TEXT] [--write FILE]

  --answer FILE       serve FILE as the NOMAD answer as it is
  --stars FILE        serve answers made from a star list: one star a line,
                      "ra dec B V R" (degrees, magnitudes; "-" for a missing
                      magnitude); blank lines and lines starting with "#" skipped
  --gaia-answer FILE  serve FILE as the Gaia answer as it is (with --answer or
                      alone: then the VizieR endpoint answers 404)
  --port N            the port to listen on (default 0: one the system picks)
  --port-file FILE    write the port number to FILE once listening
  --log FILE          append one line per request to FILE (default: standard error)
  --status CODE       answer with this HTTP status instead of 200 (an error
                      page; the TAP endpoint sends its error document with a
                      status of 400 or more)
  --tap-error TEXT    answer every TAP query with the error document holding
                      TEXT (status 400 unless --status says otherwise, such
                      as 200 as older TAP services send it)
  --write FILE        write the generated NOMAD answer of --stars to FILE and exit

Once listening, the first line on standard output is the mirror's base
address, "http://127.0.0.1:PORT/viz-bin/asu-tsv?", the value for the
settings keys serverAddress2 .. serverAddress9; the second is the TAP
service's base address, "http://127.0.0.1:PORT/tap", the value for the
settings keys gaiaTapService1 .. gaiaTapService3.
"""

import argparse
import datetime
import html
import http.server
import math
import os
import signal
import sys
import threading
import urllib.parse

MIRROR_PATH = "/viz-bin/asu-tsv"
TAP_BASE = "/tap"
TAP_SYNC_PATH = TAP_BASE + "/sync"
GAIA_COLUMNS = "source_id,ra,dec,pmra,pmdec,ref_epoch,b_jkc_mag,v_jkc_mag,r_jkc_mag"

HEADER = [
    "#",
    "#   VizieR Astronomical Server (local catalogue server for Vellumar)",
    "#    Date: {date} [V7.33.3]",
    "#   In case of problem, please report to:\tnobody@localhost",
    "#",
    "#",
    "#Coosys\tJ2000:\teq_FK5 J2000",
    "#INFO\tvotable-version=1.99+ (14-Oct-2013)\t",
    "#INFO\t-ref=VIZ0000000000000\t",
    "#INFO\t-out.max=100000\t",
    "#INFO\tqueryParameters=14\t",
    "#-oc.form=dec",
    "#-out.max=100000",
    "#-out.add=_RAJ,_DEJ",
    "#{position}",
    "#-meta.ucd=2",
    "#-meta.foot=1",
    "#",
    "#RESOURCE=yCat_1297",
    "#Name: I/297",
    "#Title: NOMAD Catalog Version 1 (Zacharias+ 2005)",
    "#Coosys\tJ2000_2000.000:\teq_FK5 J2000",
    "#Table\tI_297_out:",
    "#Name: I/297/out",
    "#Title: NOMAD Catalog (1.1 billion stars)",
    "#---Details of Columns:",
    "#Column\t_RAJ2000\t(F10.6)\tRight ascension (FK5, Equinox=J2000.0) (computed by VizieR)\t[ucd=pos.eq.ra]",
    "#Column\t_DEJ2000\t(F10.6)\tDeclination (FK5, Equinox=J2000.0) (computed by VizieR)\t[ucd=pos.eq.dec]",
    "#Column\tNOMAD1\t(a12)\tNOMAD-1.0 designation\t[ucd=meta.id;meta.main]",
    "#Column\tYM\t(A1)\t[YM] Flag (1)\t[ucd=meta.code]",
    "#Column\tRAJ2000\t(F11.7)\tRight ascension at Epoch=J2000, Equinox=J2000\t[ucd=pos.eq.ra;meta.main]",
    "#Column\tDEJ2000\t(F11.7)\tDeclination at Epoch=J2000, Equinox=J2000\t[ucd=pos.eq.dec;meta.main]",
    "#Column\tr\t(a1)\t[ABCGHMNOSUY] Astrometric source flag (2)\t[ucd=meta.ref]",
    "#Column\tpmRA\t(I6)\tProper motion in RA*cos(DE)\t[ucd=pos.pm;pos.eq.ra]",
    "#Column\te_pmRA\t(I4)\tMean error on pmRA\t[ucd=stat.error]",
    "#Column\tpmDE\t(I6)\tProper motion in Dec\t[ucd=pos.pm;pos.eq.dec]",
    "#Column\te_pmDE\t(I4)\tMean error on pmDE\t[ucd=stat.error]",
    "#Column\tBmag\t(F6.3)\t? Photographic blue magnitude\t[ucd=phot.mag;em.opt.B]",
    "#Column\tr_Bmag\t(a1)\t[ABCGHMNOSUY] Source of B magnitude (2)\t[ucd=meta.ref]",
    "#Column\tVmag\t(F6.3)\t? V magnitude\t[ucd=phot.mag;em.opt.V]",
    "#Column\tr_Vmag\t(a1)\t[ABCGHMNOSUY] Source of V magnitude (2)\t[ucd=meta.ref]",
    "#Column\tRmag\t(F6.3)\t? Photographic red magnitude\t[ucd=phot.mag;em.opt.R]",
    "#Column\tr_Rmag\t(a1)\t[ABCGHMNOSUY] Source of R magnitude (2)\t[ucd=meta.ref]",
    "#Column\tJmag\t(F6.3)\t? J magnitude (from 2MASS)\t[ucd=phot.mag;em.IR.J]",
    "#Column\tHmag\t(F6.3)\t? H magnitude (from 2MASS)\t[ucd=phot.mag;em.IR.H]",
    "#Column\tKmag\t(F6.3)\t? K magnitude (from 2MASS)\t[ucd=phot.mag;em.IR.K]",
    "#Column\tR\t(a1)\t[R] Recommended astrometric object\t[ucd=meta.code]",
    "#",
    "#INFO\tTruncated=0\t",
    "#INFO\tmatches={count}\t",
    "",
    "",
    "_RAJ2000\t_DEJ2000\tNOMAD1\tYM\tRAJ2000\tDEJ2000\tr\tpmRA\te_pmRA\tpmDE\te_pmDE\tBmag\tr_Bmag"
    "\tVmag\tr_Vmag\tRmag\tr_Rmag\tJmag\tHmag\tKmag\tR",
    "deg\tdeg\t \t \tdeg\tdeg\t \tmas/yr\tmas/yr\tmas/yr\tmas/yr\tmag\t \tmag\t \tmag\t \tmag\tmag\tmag\t ",
    "----------\t----------\t------------\t-\t-----------\t-----------\t-\t------\t----\t------\t----"
    "\t------\t-\t------\t-\t------\t-\t------\t------\t------\t-",
]


class UsageError(Exception):
    pass


def read_stars(path):
    """The stars of a star list: (ra, dec, b, v, r), a magnitude None when "-"."""
    stars = []
    try:
        with open(path, encoding="utf-8") as handle:
            for number, line in enumerate(handle, 1):
                text = line.strip()
                if not text or text.startswith("#"):
                    continue
                words = text.split()
                if len(words) != 5:
                    raise UsageError(f"{path}:{number}: expected \"ra dec B V R\", found {len(words)} values")
                try:
                    values = [float(w) if w != "-" else None for w in words]
                except ValueError:
                    raise UsageError(f"{path}:{number}: not a number in \"{text}\"") from None
                if any(value is not None and not math.isfinite(value) for value in values):
                    raise UsageError(f"{path}:{number}: not a number in \"{text}\"")
                if values[0] is None or values[1] is None:
                    raise UsageError(f"{path}:{number}: the position may not be missing")
                stars.append(tuple(values))
    except OSError as error:
        raise UsageError(f"cannot read the star list {path}: {error.strerror}") from None
    return stars


def magnitude(value):
    return "      " if value is None else f"{value:6.3f}"


def star_row(number, star):
    ra, dec, b, v, r = star
    flag = lambda value, letter: " " if value is None else letter
    zone = int((dec + 90.0) * 10.0)
    return "\t".join([
        f"{ra:010.6f}", f"{dec:+010.6f}", f"{zone:04d}-{number:07d}", " ", f"{ra:011.7f}", f"{dec:+011.7f}",
        "M", "     0", "   5", "     0", "   5",
        magnitude(b), flag(b, "B"), magnitude(v), flag(v, "T"), magnitude(r), flag(r, "B"),
        "      ", "      ", "      ", " ",
    ])


def nomad_answer(stars, position="-c=0.000000+0.000000&-c.rm=0.000"):
    """The answer for the stars: 55 header lines, one row per star, an empty last line."""
    date = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%S")
    lines = [line.format(date=date, position=position, count=len(stars)) if "{" in line else line
             for line in HEADER]
    lines += [star_row(i + 1, star) for i, star in enumerate(stars)]
    lines.append("")
    return ("\n".join(lines) + "\n").encode("ascii")


def gaia_answer(stars):
    """The CSV answer of a TAP service to the Gaia query for the stars (at rest, epoch 2016.0)."""
    value = lambda v: "" if v is None else f"{v:.6f}"
    lines = [GAIA_COLUMNS]
    for number, (ra, dec, b, v, r) in enumerate(stars, 1):
        lines.append(f"{4000000000000000000 + number},{ra:.10f},{dec:.10f},0.0,0.0,2016.0,"
                     f"{value(b)},{value(v)},{value(r)}")
    return ("\n".join(lines) + "\n").encode("ascii")


def tap_error_document(message):
    """The VOTable a TAP service sends instead of an answer when a query fails."""
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<VOTABLE version="1.4" xmlns="http://www.ivoa.net/xml/VOTable/v1.3">\n'
            '  <RESOURCE type="results">\n'
            f'    <INFO name="QUERY_STATUS" value="ERROR">{html.escape(message, quote=False)}</INFO>\n'
            '  </RESOURCE>\n'
            '</VOTABLE>\n').encode("utf-8")


def tap_request_error(parameters):
    """Why a TAP request cannot be run, or None: a synchronous ADQL query in CSV."""
    names = {name.upper(): values[-1] for name, values in parameters.items()}
    if names.get("REQUEST") != "doQuery":
        return "REQUEST must be doQuery"
    if names.get("LANG", "").upper() not in ("ADQL", "ADQL-2.0", "ADQL-2.1"):
        return "LANG must be ADQL"
    if names.get("FORMAT", "").lower() not in ("csv", "text/csv"):
        return "this service answers FORMAT=csv only"
    if not names.get("QUERY", "").strip():
        return "QUERY is missing"
    return None


def query_position(query):
    """The "-c=...&-c.rm=..." part of a query, for the answer's header."""
    parts = [p for p in query.split("&") if p.startswith("-c=") or p.startswith("-c.rm=")]
    return "&".join(parts) if parts else "-c=?"


class Log:
    def __init__(self, path):
        self.lock = threading.Lock()
        self.handle = open(path, "a", encoding="utf-8") if path else sys.stderr

    def write(self, text):
        stamp = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%S.%fZ")
        with self.lock:
            self.handle.write(f"{stamp} {text}\n")
            self.handle.flush()


def make_handler(options, log):
    class Handler(http.server.BaseHTTPRequestHandler):
        server_version = "VellumarCatalogueServer/1.0"
        sys_version = ""

        def log_message(self, format, *args):  # replaced by the request log
            pass

        def send_body(self, status, body, content_type, note=None):
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            # Logged before the body goes out, so a client that has the whole
            # answer always finds its request in the log.
            log.write(f"{self.address_string()} GET {self.path} -> {status} {len(body)} bytes "
                      f"agent={self.headers.get('User-Agent', '')!r}" + (f" {note}" if note else ""))
            self.wfile.write(body)

        def send_tap(self, query):
            parameters = urllib.parse.parse_qs(query, keep_blank_values=True)
            adql = {n.upper(): v[-1] for n, v in parameters.items()}.get("QUERY", "")
            note = "adql: " + " ".join(adql.split("\n"))
            problem = tap_request_error(parameters)
            if problem is not None:
                self.send_body(400, tap_error_document(problem), "application/x-votable+xml", note)
            elif options.tap_error is not None:
                self.send_body(options.status or 400, tap_error_document(options.tap_error),
                               "application/x-votable+xml", note)
            elif (options.status or 200) >= 400:
                self.send_body(options.status, tap_error_document(
                    f"the local catalogue server answers every query with status {options.status}"),
                    "application/x-votable+xml", note)
            elif options.gaia_answer:
                try:
                    with open(options.gaia_answer, "rb") as handle:
                        body = handle.read()
                except OSError as error:
                    self.send_body(500, tap_error_document(f"cannot read the answer file: {error.strerror}"),
                                   "application/x-votable+xml", note)
                    return
                self.send_body(options.status or 200, body, "text/csv", note)
            elif options.star_list is not None and options.stars:
                self.send_body(options.status or 200, gaia_answer(options.star_list), "text/csv", note)
            else:
                self.send_body(404, tap_error_document("no Gaia answer is served here"),
                               "application/x-votable+xml", note)

        def do_GET(self):
            path, _, query = self.path.partition("?")
            if path == TAP_SYNC_PATH:
                self.send_tap(query)
                return
            if path != MIRROR_PATH:
                self.send_body(404, b"Not a VizieR query: use " + MIRROR_PATH.encode() + b"?...\n", "text/plain")
                return
            if not options.answer and not options.stars:
                self.send_body(404, b"No NOMAD answer is served here\n", "text/plain")
                return
            if options.answer:
                try:
                    with open(options.answer, "rb") as handle:
                        body = handle.read()
                except OSError as error:
                    self.send_body(500, f"cannot read the answer file: {error.strerror}\n".encode(), "text/plain")
                    return
            else:
                body = nomad_answer(options.star_list, query_position(query))
            self.send_body(options.status or 200, body, "text/tab-separated-values")

    return Handler


def parse_options(argv):
    parser = argparse.ArgumentParser(description="A local VizieR mirror serving NOMAD answers on 127.0.0.1.")
    source = parser.add_mutually_exclusive_group()
    source.add_argument("--answer", help="serve this answer file as it is")
    source.add_argument("--stars", help="serve answers made from this star list (ra dec B V R a line)")
    parser.add_argument("--gaia-answer", help="serve this file as the Gaia answer of the TAP endpoint")
    parser.add_argument("--tap-error", help="answer every TAP query with the error document holding this text")
    parser.add_argument("--port", type=int, default=0, help="port to listen on (0: the system picks one)")
    parser.add_argument("--port-file", help="write the port number to this file once listening")
    parser.add_argument("--log", help="append one line per request to this file (default: standard error)")
    parser.add_argument("--status", type=int, default=None, help="HTTP status of every answer (default 200)")
    parser.add_argument("--write", help="write the answer of --stars to this file and exit")
    options = parser.parse_args(argv)
    if not 0 <= options.port <= 65535:
        parser.error("--port must lie between 0 and 65535")
    if not (options.answer or options.stars or options.gaia_answer):
        parser.error("one of the arguments --answer --stars --gaia-answer is required")
    if options.status is not None and not 200 <= options.status <= 599:
        parser.error("--status must lie between 200 and 599")
    if options.gaia_answer and options.stars:
        parser.error("--gaia-answer goes with --answer, not with --stars (which makes both answers)")
    if options.write and not options.stars:
        parser.error("--write needs --stars")
    for name, path in (("answer", options.answer), ("Gaia answer", options.gaia_answer)):
        if path and not os.path.isfile(path):
            parser.error(f"the {name} file {path} does not exist")
    return options


def main(argv):
    options = parse_options(argv)
    try:
        options.star_list = read_stars(options.stars) if options.stars else []
        if options.write:
            with open(options.write, "wb") as handle:
                handle.write(nomad_answer(options.star_list))
            return 0
        log = Log(options.log)
    except UsageError as error:
        print(f"catalogue_server: {error}", file=sys.stderr)
        return 2
    except OSError as error:
        print(f"catalogue_server: {error.filename}: {error.strerror}", file=sys.stderr)
        return 2

    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", options.port), make_handler(options, log))
    except OSError as error:
        print(f"catalogue_server: cannot listen on 127.0.0.1:{options.port}: {error.strerror}", file=sys.stderr)
        return 1
    server.daemon_threads = True
    port = server.server_address[1]
    if options.port_file:
        with open(options.port_file, "w", encoding="ascii") as handle:
            handle.write(f"{port}\n")
    # Both addresses in one write: a reader that takes the first line and
    # closes the pipe must never make the second one fail.
    try:
        os.write(sys.stdout.fileno(),
                 f"http://127.0.0.1:{port}{MIRROR_PATH}?\nhttp://127.0.0.1:{port}{TAP_BASE}\n".encode("ascii"))
    except BrokenPipeError:
        pass

    def stop(signum, frame):
        raise SystemExit(0)

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    try:
        server.serve_forever(poll_interval=0.1)
    except SystemExit:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
