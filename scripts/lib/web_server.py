"""Serves the web build's folder, as Python's http.server does, with the types the page's files need
whatever the machine's own list of types says: the web app manifest's, and WebAssembly's for streaming.
   python3 scripts/lib/web_server.py PORT FOLDER    (PORT 0: any free port; always on 127.0.0.1)
"""

import functools
import http.server
import sys

TYPES = {
    ".webmanifest": "application/manifest+json",
    ".wasm": "application/wasm",
    ".js": "text/javascript",
    ".html": "text/html",
    ".png": "image/png",
    ".data": "application/octet-stream",
}


class PageHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}


def main():
    port, folder = int(sys.argv[1]), sys.argv[2]
    handler = functools.partial(PageHandler, directory=folder)
    # ThreadingHTTPServer reuses the address, so a port just left (its connections in TIME_WAIT) binds.
    with http.server.ThreadingHTTPServer(("127.0.0.1", port), handler) as server:
        print("Serving HTTP on 127.0.0.1 port %d" % server.server_address[1], flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
