"""The benchmark's document server: the files of a folder, with "Cache-Control: no-cache" on
those below /changeable/ (the same files), answering If-Modified-Since with 304.

    python3 document_server.py <folder> <port>
"""
import functools
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def translate_path(self, path):
        if path.startswith("/changeable/"):
            path = path[len("/changeable"):]
        return super().translate_path(path)

    def end_headers(self):
        if self.path.startswith("/changeable/"):
            self.send_header("Cache-Control", "no-cache")
        super().end_headers()


if __name__ == "__main__":
    handler = functools.partial(Handler, directory=sys.argv[1])
    http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[2])), handler).serve_forever()
