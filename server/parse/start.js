#!/usr/bin/env node
// Starts the game's Parse Server from one configuration file:
//
//   node server/parse/start.js CONFIG.json
//
// CONFIG holds appId, restAPIKey, masterKey, databaseURI, and optionally host (127.0.0.1), port
// (0 takes a free one), mountPath (/parse), logLevel, logsFolder, maxBodySize (64kb) and the cloud
// code's settings push, accounts (the account service that resolves the players' ID tokens) and
// rows (see settings.js). The keys stay in that file: nothing here prints them or puts them on a
// command line. Once the server answers, one JSON line goes to stdout: {"port": N, "url": "..."}.
// SIGTERM or SIGINT stops it.
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');

const express = require('express');
const { ParseServer } = require('parse-server');

const { definitions, playerClasses } = require('./schema');
const settings = require('./settings');
const { gate } = require('./gate');

function fail(message) {
  process.stderr.write(`parse: ${message}\n`);
  process.exit(1);
}

function readConfig(file) {
  let config;
  try {
    config = JSON.parse(fs.readFileSync(file, 'utf8'));
  } catch (e) {
    fail(`cannot read the configuration ${file}: ${e.message}`);
  }
  for (const key of ['appId', 'restAPIKey', 'masterKey', 'databaseURI']) {
    if (typeof config[key] !== 'string' || config[key] === '') fail(`the configuration needs ${key}`);
  }
  return config;
}

// Listens first, so the address is known before Parse is built and no other program can take
// the port in between; requests that come before Parse is ready get 503.
function listen(host, port) {
  return new Promise((resolve, reject) => {
    const server = http.createServer();
    server.once('error', reject);
    server.listen(port, host, () => resolve(server));
  });
}

async function main() {
  if (process.argv.length !== 3) fail('usage: start.js CONFIG.json');
  const config = readConfig(process.argv[2]);
  for (const part of ['push', 'accounts', 'rows']) Object.assign(settings[part], config[part] || {});

  const host = config.host || '127.0.0.1';
  const mountPath = config.mountPath || '/parse';
  const server = await listen(host, Number(config.port || 0));
  const notReady = (req, res) => {
    res.writeHead(503, { 'Content-Type': 'application/json' });
    res.end('{"status":"starting"}');
  };
  server.on('request', notReady);

  const port = server.address().port;
  const serverURL = `http://${host}:${port}${mountPath}`;
  let migrated = false;
  const api = new ParseServer({
    appId: config.appId,
    restAPIKey: config.restAPIKey,
    masterKey: config.masterKey,
    masterKeyIps: config.masterKeyIps || ['127.0.0.1', '::1'],
    databaseURI: config.databaseURI,
    serverURL,
    cloud: path.join(__dirname, 'cloud', 'main.js'),
    allowClientClassCreation: false,
    enableAnonymousUsers: false,
    logLevel: config.logLevel || 'warn',
    // Log files go where the configuration says, or nowhere (the console output stays).
    logsFolder: config.logsFolder || null,
    verifyServerUrl: false,
    // The game's requests are small; a larger body is refused before it is read.
    maxUploadSize: config.maxBodySize || '64kb',
    schema: {
      definitions,
      strict: true,
      keepUnknownIndexes: true,
      afterMigration: () => {
        migrated = true;
      },
    },
  });
  await api.start();
  if (!migrated) fail('setting up the classes failed (see the log above)');

  // One row per player: a second row with the same userId is refused (Parse error 137).
  const adapter = api.config.databaseController.adapter;
  for (const className of playerClasses) {
    await adapter.ensureUniqueness(className, null, ['userId']);
  }

  const app = express();
  app.use(mountPath, gate(config.masterKey, playerClasses), api.app);
  server.off('request', notReady);
  server.on('request', app);

  const sockets = new Set();
  server.on('connection', (s) => {
    sockets.add(s);
    s.on('close', () => sockets.delete(s));
  });
  const stop = async () => {
    server.close();
    for (const s of sockets) s.destroy();
    try {
      await api.handleShutdown();
    } finally {
      process.exit(0);
    }
  };
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
  process.stdout.write(JSON.stringify({ port, url: serverURL }) + '\n');
}

main().catch((e) => fail(e && e.stack ? e.stack : String(e)));
