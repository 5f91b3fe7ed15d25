// The sm-crypto side of tests/interop/check_interop.py: one request a line
// on standard input (words separated by tabs), one JSON answer a line.
//
//   public-of D        {"point": the public key sm-crypto derives from scalar D}
//   generate           {"d": ..., "point": ...} of a key pair it makes
//   compress POINT     {"compressed": POINT in sm-crypto's compressed form}
//
// SM2 signatures and ciphertexts, the message given as hex and handed to
// sm-crypto as its bytes (an array); FORM is der or rs, HASH hash or nohash
// (sm-crypto's hash option: e = SM3(Z || M), else the message itself), ID
// the userId option (left out: sm-crypto's default), MODE sm-crypto's
// cipherMode (1 C1C3C2, 0 C1C2C3):
//   sign MSG D FORM HASH [ID]            {"signature": hex}
//   verify MSG SIG POINT FORM HASH [ID]  {"valid": true or false}
//   encrypt MSG POINT MODE               {"ciphertext": hex, C1 without 04}
//   decrypt CIPHER D MODE                {"plaintext": hex, or null when it refuses}
//
// Usage: node sm_crypto_peer.js NODE_MODULES
'use strict';
const path = require('path');
const readline = require('readline');
const { sm2 } = require(path.join(process.argv[2], 'sm-crypto'));

function bytes(hex) {
  const out = [];
  for (let i = 0; i < hex.length; i += 2) out.push(parseInt(hex.substr(i, 2), 16));
  return out;
}

function hexOf(array) {
  return array.map((b) => (b < 16 ? '0' : '') + b.toString(16)).join('');
}

// sm-crypto's options of a signature: FORM, HASH and the optional ID.
function signatureOptions(form, hash, id) {
  const options = { der: form === 'der', hash: hash === 'hash' };
  if (id !== undefined) options.userId = id;
  return options;
}

function answer(words) {
  switch (words[0]) {
    case 'public-of': return { point: sm2.getPublicKeyFromPrivateKey(words[1]) };
    case 'generate': {
      const pair = sm2.generateKeyPairHex();
      return { d: pair.privateKey, point: pair.publicKey };
    }
    case 'compress': return { compressed: sm2.compressPublicKeyHex(words[1]) };
    case 'sign':
      return { signature: sm2.doSignature(bytes(words[1]), words[2], signatureOptions(words[3], words[4], words[5])) };
    case 'verify':
      return { valid: sm2.doVerifySignature(bytes(words[1]), words[2], words[3], signatureOptions(words[4], words[5], words[6])) };
    case 'encrypt': return { ciphertext: sm2.doEncrypt(bytes(words[1]), words[2], Number(words[3])) };
    case 'decrypt': {
      const plain = sm2.doDecrypt(words[1], words[2], Number(words[3]), { output: 'array' });
      return { plaintext: plain && plain.length ? hexOf(Array.from(plain)) : null };
    }
    default: throw new Error('unknown request ' + words[0]);
  }
}

readline.createInterface({ input: process.stdin }).on('line', (line) => {
  if (!line.trim()) return;
  let out;
  try {
    out = answer(line.split('\t'));
  } catch (e) {
    out = { error: String(e && e.message ? e.message : e) };
  }
  process.stdout.write(JSON.stringify(out) + '\n');
});
