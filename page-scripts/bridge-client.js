// How a page script reaches the shell's bridge, as page-scripts/contract.json defines
// it (the build passes its `bridge` member in as `bridgeProtocol`). Pure functions; the build places
// this text inside the scope of each page script that calls native code.

// The page-side bridge object of `scope` (the window), or undefined where it is not installed.
function bridgeOf(scope, protocol) {
  return scope[protocol.global];
}

// The bridge's function for the facility named `facility` in the protocol.
function bridgeFunction(bridge, protocol, facility) {
  var method = protocol.facilities[facility];
  if (method === undefined) throw new Error('the bridge protocol has no facility ' + facility);
  return bridge[method];
}

// The argument object of the command `name`: its fields, given in `values` in the protocol's
// order, as members of its wrapper member when it has one.
function commandArguments(protocol, name, values) {
  var command = protocol.commands[name];
  if (command === undefined) throw new Error('the bridge protocol has no command ' + name);
  var fields = {};
  command.fields.forEach(function (field, i) {
    fields[field] = values[i];
  });
  if (command.wrapper === undefined) return fields;
  var wrapped = {};
  wrapped[command.wrapper] = fields;
  return wrapped;
}
