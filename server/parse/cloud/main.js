// Cloud functions of the game's backend. Callers carry only the public application keys, so no
// function can know who calls: each one limits what it hands out and what it does to the least
// its caller needs.
'use strict';

const { playerClasses, publicUserFields } = require('../schema');
const settings = require('../settings');

const master = { useMasterKey: true };
const MAX_USER_ID = 128;
// Object ids asked for in one query of friends' rows.
const ID_BATCH = 500;

function badRequest(message) {
  return new Parse.Error(Parse.Error.INVALID_QUERY, message);
}

function requireUserId(value, name) {
  if (typeof value !== 'string' || value === '' || value.length > MAX_USER_ID) {
    throw badRequest(`${name} required`);
  }
  return value;
}

// A player's row is found by userId; an update never moves a row to another player.
for (const className of playerClasses) {
  Parse.Cloud.beforeSave(className, (req) => {
    if (!req.original || req.master) return;
    if (!req.object.dirtyKeys().includes('userId')) return;
    if (req.object.get('userId') === req.original.get('userId')) return;
    throw new Parse.Error(Parse.Error.OPERATION_FORBIDDEN, 'userId cannot be changed');
  });
}

// The caller's "QZ_Friends" row: the one with the given objectId when it belongs to userId,
// else the row found by userId.
async function friendsRow(userId, objectId) {
  if (typeof objectId === 'string' && objectId !== '') {
    const byId = await new Parse.Query('QZ_Friends')
      .equalTo('objectId', objectId)
      .equalTo('userId', userId)
      .first(master);
    if (byId) return byId;
  }
  return new Parse.Query('QZ_Friends').equalTo('userId', userId).first(master);
}

// getFriends {objectId?, userId, returnFields} -> {objectId, friends}: the friends' public
// records, in the order of the list, with the asked fields that are public. Fields outside the
// public ones (push token, wallet) are never handed out. A player without a friends row gets
// {friends: []} and no objectId.
Parse.Cloud.define('getFriends', async (req) => {
  const userId = requireUserId(req.params.userId, 'userId');
  const asked = req.params.returnFields === undefined ? publicUserFields : req.params.returnFields;
  if (!Array.isArray(asked) || !asked.every((f) => typeof f === 'string')) {
    throw badRequest('returnFields must be a list of field names');
  }
  const fields = publicUserFields.filter((f) => asked.includes(f));

  const row = await friendsRow(userId, req.params.objectId);
  if (!row) return { friends: [] };

  const ids = [];
  for (const p of row.get('friends') || []) {
    if (p && p.className === 'QZ_User' && typeof p.id === 'string' && !ids.includes(p.id)) {
      ids.push(p.id);
    }
  }
  const found = new Map();
  for (let i = 0; i < ids.length; i += ID_BATCH) {
    const batch = ids.slice(i, i + ID_BATCH);
    const q = new Parse.Query('QZ_User').containedIn('objectId', batch).limit(batch.length);
    q.select(fields.length ? fields : ['objectId']);
    for (const u of await q.find(master)) found.set(u.id, u);
  }
  const friends = [];
  for (const id of ids) {
    const u = found.get(id);
    if (!u) continue; // a friend whose row was removed
    const record = { objectId: u.id };
    for (const f of fields) {
      if (u.has(f)) record[f] = u.get(f);
    }
    friends.push(record);
  }
  return { objectId: row.id, friends };
});

// Unicode controls that reorder or hide text: bidirectional embeddings, overrides and isolates,
// and the C0/C1 controls. Arabic joiners (U+200C, U+200D) stay.
const HIDDEN = /[\u0000-\u001f\u007f-\u009f\u200e\u200f\u202a-\u202e\u2066-\u2069\ufeff]/g;

// A name as a notification may show it: controls removed, spaces collapsed, at most
// settings.push.maxNameLength characters; an empty name reads as the guest's name.
function cleanName(value) {
  const s = typeof value === 'string' ? value : '';
  const clean = s.replace(HIDDEN, ' ').replace(/\s+/g, ' ').trim();
  const capped = Array.from(clean).slice(0, settings.push.maxNameLength).join('').trim();
  return capped || 'ضيف';
}

function cleanLevel(value) {
  const n = Number(value);
  return Number.isInteger(n) && n > 0 && n < 1e6 ? n : null;
}

// QZ_sendPushToUser {senderName, recId, recName, atLevel}: tells recId that someone passed them.
// The request does not say who sends it, so the push goes only to a player that has a push token,
// carries nothing but a cleaned, shortened name and a level, and each recipient gets at most
// settings.push.perRecipient pushes within settings.push.windowSeconds.
Parse.Cloud.define('QZ_sendPushToUser', async (req) => {
  const recId = requireUserId(req.params.recId, 'recId');
  const user = await new Parse.Query('QZ_User').equalTo('userId', recId).first(master);
  const token = user && user.get('pushToken');
  if (typeof token !== 'string' || token === '') {
    throw new Parse.Error(Parse.Error.OBJECT_NOT_FOUND, 'recipient cannot be notified');
  }
  const since = new Date(Date.now() - settings.push.windowSeconds * 1000);
  const recent = await new Parse.Query('QZ_PushLog')
    .equalTo('recId', recId)
    .greaterThan('createdAt', since)
    .count(master);
  if (recent >= settings.push.perRecipient) {
    throw new Parse.Error(Parse.Error.REQUEST_LIMIT_EXCEEDED, 'too many notifications for this player');
  }
  const senderName = cleanName(req.params.senderName);
  const atLevel = cleanLevel(req.params.atLevel);
  const body = atLevel
    ? `${senderName} تجاوزك في المستوى ${atLevel}!`
    : `${senderName} تجاوزك!`;
  const entry = new Parse.Object('QZ_PushLog');
  entry.set({ recId, pushToken: token, title: 'فندريكس', body, senderName });
  if (atLevel) entry.set('atLevel', atLevel);
  await entry.save(null, master);
  return { sent: true };
});
