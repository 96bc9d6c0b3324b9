#!/usr/bin/env node
// Loopback stand-ins for the outside services the game talks to, for tests and local play.
// One process, one port; every file in services/ adds its routes to the shared router.
//
//   node server/dev/server.js [--port N] [--host 127.0.0.1] [--services a,b] [--stdin-lifeline]
//       [--token-lifetime-ms N] [--keepalive-ms N] [--recorder-at-root]
//
// --port 0 (the default) takes a free port. Once listening, the server prints one JSON line on
// stdout: {"port": N, "services": [...]}. With --stdin-lifeline it exits when its standard input
// closes, so a test that dies never leaves it running. --token-lifetime-ms sets how long the account
// service's ID tokens live (an hour by default) and --keepalive-ms how often the realtime
// database's event streams send a keep-alive (30 s by default). --recorder-at-root (with
// --services recorder alone) proxies every other path as the recorder proxies /recorder/to/<path>.
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { Router } = require('./router');

function parseArgs(argv) {
  const opts = {
    port: 0,
    host: '127.0.0.1',
    services: null,
    lifeline: false,
    tokenLifetimeMs: 3600 * 1000,
    keepaliveMs: 30 * 1000,
    recorderAtRoot: false,
  };
  const positive = (name, text) => {
    const n = Number(text);
    if (!Number.isFinite(n) || n <= 0) {
      process.stderr.write(`dev server: ${name} needs a positive number\n`);
      process.exit(2);
    }
    return n;
  };
  for (let i = 0; i < argv.length; ++i) {
    const a = argv[i];
    if (a === '--port') opts.port = Number(argv[++i]);
    else if (a === '--host') opts.host = argv[++i];
    else if (a === '--services') opts.services = argv[++i].split(',').filter(Boolean);
    else if (a === '--stdin-lifeline') opts.lifeline = true;
    else if (a === '--token-lifetime-ms') opts.tokenLifetimeMs = positive(a, argv[++i]);
    else if (a === '--keepalive-ms') opts.keepaliveMs = positive(a, argv[++i]);
    else if (a === '--recorder-at-root') opts.recorderAtRoot = true;
    else {
      process.stderr.write(`dev server: unknown option ${a}\n`);
      process.exit(2);
    }
  }
  if (!Number.isInteger(opts.port) || opts.port < 0 || opts.port > 65535) {
    process.stderr.write('dev server: --port needs a number 0..65535\n');
    process.exit(2);
  }
  return opts;
}

function loadServices(router, wanted, context) {
  const dir = path.join(__dirname, 'services');
  const loaded = [];
  for (const file of fs.readdirSync(dir).sort()) {
    if (!file.endsWith('.js')) continue;
    const service = require(path.join(dir, file));
    if (wanted && !wanted.includes(service.name)) continue;
    service.register(router, context);
    loaded.push(service.name);
  }
  if (wanted) {
    const missing = wanted.filter((n) => !loaded.includes(n));
    if (missing.length) {
      process.stderr.write(`dev server: unknown service ${missing.join(', ')}\n`);
      process.exit(2);
    }
  }
  return loaded;
}

function main() {
  const opts = parseArgs(process.argv.slice(2));
  const router = new Router();
  const context = { opts };
  const services = loadServices(router, opts.services, context);
  const server = http.createServer((req, res) => router.handle(req, res));
  // Held-open connections (hanging test routes, event streams) must not keep the process alive.
  const sockets = new Set();
  server.on('connection', (s) => {
    sockets.add(s);
    s.on('close', () => sockets.delete(s));
  });
  const stop = () => {
    server.close();
    for (const s of sockets) s.destroy();
    process.exit(0);
  };
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
  if (opts.lifeline) {
    process.stdin.on('data', () => {});
    process.stdin.on('end', stop);
    process.stdin.on('error', stop);
  }
  server.listen(opts.port, opts.host, () => {
    context.port = server.address().port;
    process.stdout.write(JSON.stringify({ port: context.port, services }) + '\n');
  });
}

main();
