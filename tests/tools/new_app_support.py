"""A local web site and small image files for the tests of scripts/new-app."""
import http.server
import io
import os
import socket
import struct
import subprocess
import threading

from PIL import Image

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
NEW_APP = os.path.join(ROOT, "scripts", "new-app")


def png(colour, width, height=None):
    out = io.BytesIO()
    Image.new("RGBA", (width, height or width), colour + (255,)).save(out, format="PNG")
    return out.getvalue()


def ico(entries):
    """An ICO file whose entries are PNG images of the given (side, colour), in that order."""
    images = [png(colour, side) for side, colour in entries]
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    directory = b""
    for (side, _), data in zip(entries, images):
        directory += struct.pack("<BBBBHHII", side % 256, side % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return header + directory + b"".join(images)


def svg(colour, width, height):
    fill = "#%02x%02x%02x" % colour
    return (f'<?xml version="1.0"?>\n<svg xmlns="http://www.w3.org/2000/svg" width="{width}" '
            f'height="{height}" viewBox="0 0 {width} {height}"><rect width="{width}" '
            f'height="{height}" fill="{fill}"/></svg>').encode()


class Site:
    """An HTTP server on 127.0.0.1 at a free port serving fixed files:
    {path: (content type, body)}; anything else is a 404. It records the paths asked for."""

    def __init__(self, files):
        self.files = files
        self.requested = []
        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                path = self.path.split("?")[0]
                site.requested.append(path)
                if path not in site.files:
                    self.send_error(404)
                    return
                content_type, body = site.files[path]
                self.send_response(200)
                self.send_header("Content-Type", content_type)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)

    @property
    def address(self):
        return f"http://127.0.0.1:{self.server.server_address[1]}/"

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.server.shutdown()
        self.server.server_close()


def closed_port_address():
    """An address on 127.0.0.1 where nothing listens."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
    return f"http://127.0.0.1:{port}/"


def run_new_app(args, cwd, timeout=120):
    env = {k: v for k, v in os.environ.items() if "proxy" not in k.lower()}
    return subprocess.run([NEW_APP, *args], cwd=cwd, env=env, capture_output=True, text=True,
                          timeout=timeout)
