// node validate-gltf.js VALIDATOR_MODULE_DIR FILE.glb: prints the Khronos validator's report of
// the file (its messages, one a line) and exits 0 when it has no errors, 1 when it has, 2 when the
// file cannot be read or validated.
const validator = require(process.argv[2]);
const fs = require('fs');
let data;
try {
  data = new Uint8Array(fs.readFileSync(process.argv[3]));
} catch (e) {
  console.log('cannot read ' + process.argv[3] + ': ' + e.message);
  process.exit(2);
}
validator.validateBytes(data, {maxIssues: 100}).then((report) => {
  for (const m of report.issues.messages)
    console.log(['error', 'warning', 'info', 'hint'][m.severity] + ' ' + m.code + ' ' + (m.pointer || '') + ': ' + m.message);
  console.log('errors: ' + report.issues.numErrors);
  process.exit(report.issues.numErrors === 0 ? 0 : 1);
}, (e) => {
  console.log('not validated: ' + e);
  process.exit(2);
});
