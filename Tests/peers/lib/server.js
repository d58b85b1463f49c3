'use strict';
// The loopback server shared by the test peers: listens on free ports, records every request,
// applies the scripted replies and faults, and answers the admin calls under /__peer/.
// See README.md for the scripting API.

const http = require('http');
const https = require('https');
const crypto = require('crypto');
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { Script } = require('./script');

const ADMIN_PREFIX = '/__peer/';
const RECORDED_BODY_LIMIT = 64 * 1024;

function readBody(req) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    req.on('data', chunk => chunks.push(chunk));
    req.on('end', () => resolve(Buffer.concat(chunks)));
    req.on('error', reject);
  });
}

function splitTarget(rawUrl) {
  const q = rawUrl.indexOf('?');
  return q < 0 ? { path: rawUrl, query: '' } : { path: rawUrl.slice(0, q), query: rawUrl.slice(q + 1) };
}

function pairs(rawHeaders) {
  const result = [];
  for (let i = 0; i < rawHeaders.length; i += 2) result.push([rawHeaders[i], rawHeaders[i + 1]]);
  return result;
}

function jsonReply(status, value) {
  return { status, headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(value) };
}

// A throwaway self-signed certificate, so a TLS listener can show a certificate nobody trusts.
function selfSignedCertificate() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zephalt-peer-tls-'));
  try {
    execFileSync('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes', '-days', '1', '-subj', '/CN=127.0.0.1',
      '-keyout', path.join(dir, 'key.pem'), '-out', path.join(dir, 'cert.pem')], { stdio: 'ignore' });
    return { key: fs.readFileSync(path.join(dir, 'key.pem')), cert: fs.readFileSync(path.join(dir, 'cert.pem')) };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// Starts a peer. `handle(request)` answers one recorded, unscripted request with a reply
// ({status, headers, body}); it may add fields to `request.record`. `admin(name, method, body)`
// answers peer-specific admin calls (a reply, or undefined when unknown). `scriptedReply(step,
// request)` turns a step's status/code into a reply.
async function startPeer({ handle, admin = async () => undefined, scriptedReply, prepare = async () => {} }) {
  const script = new Script();
  let records = [];

  async function adminCall(req, name, body) {
    const json = body.length ? JSON.parse(body.toString('utf8')) : undefined;
    if (name === 'requests' && req.method === 'GET') return jsonReply(200, records);
    if (name === 'requests' && req.method === 'DELETE') { records = []; return jsonReply(200, {}); }
    if (name === 'script' && req.method === 'POST') { script.add(json); return jsonReply(200, {}); }
    if (name === 'script' && req.method === 'DELETE') { script.clear(); return jsonReply(200, {}); }
    if (name === 'script' && req.method === 'GET') return jsonReply(200, script.steps);
    const reply = await admin(name, req.method, json);
    return reply ?? jsonReply(404, { error: `no admin call ${req.method} ${name}` });
  }

  async function onRequest(req, res) {
    res.on('error', () => {});
    const target = splitTarget(req.url);
    const body = await readBody(req).catch(() => null);
    if (body === null) return;
    if (target.path.startsWith(ADMIN_PREFIX)) {
      let reply;
      try {
        reply = await adminCall(req, target.path.slice(ADMIN_PREFIX.length), body);
      } catch (error) {
        reply = jsonReply(400, { error: String(error && error.stack || error) });
      }
      return send(res, reply);
    }
    const request = {
      method: req.method, url: req.url, path: target.path, query: target.query, headers: req.headers,
      rawHeaders: req.rawHeaders, body, socket: req.socket,
    };
    request.record = {
      method: req.method, url: req.url, httpVersion: req.httpVersion, headers: pairs(req.rawHeaders),
      connection: req.socket.remotePort,
      bodyLength: body.length, bodySHA256: crypto.createHash('sha256').update(body).digest('hex'),
      body: body.length <= RECORDED_BODY_LIMIT ? body.toString('utf8') : undefined,
    };
    records.push(request.record);
    try {
      await prepare(request);
      const step = request.rejection ? undefined : script.take(request);
      if (step) request.record.step = step.id;
      if (step && step.fault === 'reset') { request.record.status = 0; return req.socket.resetAndDestroy(); }
      let reply = request.rejection;
      if (!reply && step && (step.status !== undefined)) reply = scriptedReply(step, request);
      if (!reply) reply = await handle(request);
      // The server has acted on the request; only its reply is lost.
      if (step && step.fault === 'drop') { request.record.status = 0; return req.socket.resetAndDestroy(); }
      request.record.status = reply.status;
      await sendWithFault(res, reply, step);
    } catch (error) {
      process.stderr.write(`peer: ${error && error.stack || error}\n`);
      request.record.status = 500;
      send(res, { status: 500, headers: { 'Content-Type': 'text/plain' }, body: String(error) });
    }
  }

  const server = http.createServer((req, res) => { onRequest(req, res); });
  server.keepAliveTimeout = 30000;
  await listen(server);
  const info = { port: server.address().port };
  let tlsServer;
  if (process.argv.includes('--tls')) {
    tlsServer = https.createServer(selfSignedCertificate(), (req, res) => { onRequest(req, res); });
    await listen(tlsServer);
    info.tlsPort = tlsServer.address().port;
  }
  return { info, server, tlsServer };
}

function listen(server) {
  // A client that hangs up half-way is part of the tests, not a failure of the peer.
  server.on('connection', socket => socket.on('error', () => {}));
  server.on('secureConnection', socket => socket.on('error', () => {}));
  server.on('tlsClientError', () => {});
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
}

function headerPairs(headers) {
  if (!headers) return [];
  return Array.isArray(headers) ? headers : Object.entries(headers);
}

function writeHead(res, reply, length) {
  const headers = headerPairs(reply.headers).filter(([n]) => n.toLowerCase() !== 'content-length');
  const flat = [];
  for (const [n, v] of headers) flat.push(n, String(v));
  if (length !== undefined) flat.push('Content-Length', String(length));
  res.writeHead(reply.status, flat);
}

function bodyOf(reply) {
  if (reply.body === undefined || reply.body === null) return Buffer.alloc(0);
  return Buffer.isBuffer(reply.body) ? reply.body : Buffer.from(String(reply.body), 'utf8');
}

// `reply.length`, when given, is the Content-Length to announce instead of the body's own (a HEAD
// reply announces the length of the object it describes).
function send(res, reply) {
  const body = bodyOf(reply);
  writeHead(res, reply, reply.length ?? body.length);
  res.end(body);
}

const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

async function sendWithFault(res, reply, step) {
  const fault = step && step.fault;
  const body = bodyOf(reply);
  if (!fault) return send(res, reply);
  const afterBytes = step.afterBytes ?? Math.floor(body.length / 2);
  if (fault === 'stall' && step.afterBytes === undefined) {
    await sleep(step.ms ?? 0);
    if (!res.destroyed) send(res, reply);
    return;
  }
  writeHead(res, reply, reply.length ?? body.length);
  if (fault === 'truncate') {
    res.write(body.subarray(0, afterBytes), () => res.socket && res.socket.resetAndDestroy());
    return;
  }
  if (fault === 'stall') {
    res.write(body.subarray(0, afterBytes));
    await sleep(step.ms ?? 0);
    if (!res.destroyed) res.end(body.subarray(afterBytes));
    return;
  }
  if (fault === 'drip') {
    const chunk = Math.max(1, step.chunkBytes ?? 1);
    for (let offset = 0; offset < body.length && !res.destroyed; offset += chunk) {
      res.write(body.subarray(offset, offset + chunk));
      await sleep(step.ms ?? 0);
    }
    if (!res.destroyed) res.end();
    return;
  }
  throw new Error(`unknown fault ${fault}`);
}

// Prints the ports for the test that started us, and ends with it: when our standard input
// closes (the test finished or died), we exit.
function announce(info, cleanup = () => {}) {
  process.stdout.write(JSON.stringify(info) + '\n');
  const stop = () => { try { cleanup(); } finally { process.exit(0); } };
  process.stdin.on('end', stop);
  process.stdin.on('error', stop);
  process.stdin.resume();
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
}

module.exports = { startPeer, announce, jsonReply, splitTarget, ADMIN_PREFIX };
