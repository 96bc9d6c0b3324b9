// Cloud functions and row checks of the game's backend. A signed-in player's requests carry the
// account service's ID token (identity.js), so writes to a player's rows and the pushes a player
// sends are checked against who calls; what anyone may read stays limited to what the game needs.
'use strict';

const { playerClasses, publicUserFields } = require('../schema');
const settings = require('../settings');
const { callerOf, requireCaller } = require('../identity');
const { checkWrite, pointerId, refuseUnsavedObjects } = require('../rows');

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

// A player's row is found by userId; an update never moves a row to another player, and only
// its owner writes it (checkWrite).
for (const className of playerClasses) {
  Parse.Cloud.beforeSave(className, async (req) => {
    refuseUnsavedObjects(req.object);
    if (req.master) return;
    if (req.original && req.object.dirtyKeys().includes('userId') &&
        req.object.get('userId') !== req.original.get('userId')) {
      throw new Parse.Error(Parse.Error.OPERATION_FORBIDDEN, 'userId cannot be changed');
    }
    await checkWrite(req, await callerOf(req));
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

// A text as a notification may show it: controls removed, spaces collapsed, at most max
// characters.
function cleanText(value, max) {
  const s = typeof value === 'string' ? value.slice(0, max * 8) : '';
  const clean = s.replace(HIDDEN, ' ').replace(/\s+/g, ' ').trim();
  return Array.from(clean).slice(0, max).join('').trim();
}

// A sender's name: cleaned, at most settings.push.maxNameLength characters; an empty name reads
// as the guest's name.
function cleanName(value) {
  return cleanText(value, settings.push.maxNameLength) || 'ضيف';
}

function cleanLevel(value) {
  const n = Number(value);
  return Number.isInteger(n) && n > 0 && n < 1e6 ? n : null;
}

// The friends' "QZ_User" row ids of a player's "QZ_Friends" row, without repeats.
async function friendIdsOf(userId) {
  const row = await new Parse.Query('QZ_Friends').equalTo('userId', userId).first(master);
  const ids = [];
  for (const p of (row && row.get('friends')) || []) {
    const id = pointerId(p);
    if (id && !ids.includes(id)) ids.push(id);
  }
  return ids;
}

// Writes one push for a player unless they had settings.push.perRecipient pushes within
// settings.push.windowSeconds; false when the limit stopped it.
async function pushTo(recipient, senderId, senderName, body, atLevel) {
  const recId = recipient.get('userId');
  const since = new Date(Date.now() - settings.push.windowSeconds * 1000);
  const recent = await new Parse.Query('QZ_PushLog')
    .equalTo('recId', recId)
    .greaterThan('createdAt', since)
    .count(master);
  if (recent >= settings.push.perRecipient) return false;
  const entry = new Parse.Object('QZ_PushLog');
  entry.set({ recId, senderId, pushToken: recipient.get('pushToken'), title: 'فندريكس', body, senderName });
  if (atLevel) entry.set('atLevel', atLevel);
  await entry.save(null, master);
  return true;
}

const hasToken = (u) => typeof u.get('pushToken') === 'string' && u.get('pushToken') !== '';

// QZ_sendPushToUser {senderName, recId, recName, atLevel}: tells recId that the caller passed
// them. The sender is the signed-in caller; the push goes only to one of the caller's friends
// that has a push token (anyone else: error 101, the same answer whether or not they exist),
// carries a cleaned, shortened name and a level, and each recipient gets at most
// settings.push.perRecipient pushes within settings.push.windowSeconds (error 155).
Parse.Cloud.define('QZ_sendPushToUser', async (req) => {
  const sender = await requireCaller(req);
  const recId = requireUserId(req.params.recId, 'recId');
  const cannot = new Parse.Error(Parse.Error.OBJECT_NOT_FOUND, 'recipient cannot be notified');
  const user = recId === sender ? null : await new Parse.Query('QZ_User').equalTo('userId', recId).first(master);
  if (!user || !hasToken(user) || !(await friendIdsOf(sender)).includes(user.id)) throw cannot;
  const senderName = cleanName(req.params.senderName);
  const atLevel = cleanLevel(req.params.atLevel);
  const body = atLevel
    ? `${senderName} تجاوزك في المستوى ${atLevel}!`
    : `${senderName} تجاوزك!`;
  if (!(await pushTo(user, sender, senderName, body, atLevel))) {
    throw new Parse.Error(Parse.Error.REQUEST_LIMIT_EXCEEDED, 'too many notifications for this player');
  }
  return { sent: true };
});

// QZ_sendPushToFriends {senderId, senderName, island}: tells the caller's friends what the
// caller completed (`island`, the announcement text of a page or a book). The sender is the
// signed-in caller, whatever `senderId` says. Friends without a push token and friends who had
// their fill of pushes within the window are skipped; the answer counts the pushes written.
Parse.Cloud.define('QZ_sendPushToFriends', async (req) => {
  const sender = await requireCaller(req);
  const senderName = cleanName(req.params.senderName);
  const island = cleanText(req.params.island, settings.push.maxTextLength);
  const body = island ? `${senderName} أكمل ${island}!` : `${senderName} تقدّم في اللعبة!`;
  const ids = await friendIdsOf(sender);
  let sent = 0;
  let skipped = 0;
  for (let i = 0; i < ids.length; i += ID_BATCH) {
    const batch = ids.slice(i, i + ID_BATCH);
    const friends = await new Parse.Query('QZ_User')
      .containedIn('objectId', batch)
      .select('userId', 'pushToken')
      .limit(batch.length)
      .find(master);
    for (const f of friends) {
      if (f.get('userId') === sender || !hasToken(f)) continue;
      if (await pushTo(f, sender, senderName, body, null)) ++sent;
      else ++skipped;
    }
  }
  return { sent, skipped };
});
