// Serves one folder over HTTP on the sandbox's own loopback, as the address the page's
// download-from-address flow fetches from; READY is made once it listens.
//   node file_server.mjs DIR PORT READY
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const [dir, port, ready] = process.argv.slice(2);
http.createServer((req, res) => {
  const file = path.join(dir, path.normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname)));
  fs.readFile(file, (err, data) => {
    if (err) {
      res.writeHead(404).end('not found');
      return;
    }
    res.writeHead(200, { 'Content-Length': data.length }).end(data);
  });
}).listen(Number(port), '127.0.0.1', () => fs.writeFileSync(ready, ''));
