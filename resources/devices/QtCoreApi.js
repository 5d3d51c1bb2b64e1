// Core API of the driver scripts. The host evaluates this text first in every
// script engine, so what it defines is there for every driver script:
// Qt-like container and string methods, the definite-length blocks that DSOs
// answer with and take setups in, and the one rule that turns a DSO's answer
// into a measurement.

(function () {
    "use strict";

    // Attached as non-enumerable properties, so that for-in loops over arrays
    // and strings see only their elements.
    function addMethod(target, method) {
        Object.defineProperty(target, method.name, {
            value: method,
            enumerable: false,
            configurable: true,
            writable: true
        });
    }

    // Shared by arrays and strings.
    var sequenceMethods = [
        function at(idx) {
            return this[idx];
        },
        function first() {
            return this[0];
        },
        function last() {
            return this.length > 0 ? this[this.length - 1] : undefined;
        },
        function contains(value) {
            return this.indexOf(value) > -1;
        },
        function size() {
            return this.length;
        },
        function isEmpty() {
            return this.length === 0;
        }
    ];
    sequenceMethods.forEach(function (method) {
        addMethod(Array.prototype, method);
        addMethod(String.prototype, method);
    });

    [
        function clear() {
            this.length = 0;
        },
        function foreach(callback) {
            for (var i = 0; i < this.length; ++i)
                callback(i, this[i]);
        },
        function append(value) {
            this.push(value);
        },
        function prepend(value) {
            this.unshift(value);
        },
        function removeAt(idx) {
            this.splice(idx, 1);
        },
        function removeAll(value) {
            var removed = 0;
            for (var i = this.length - 1; i >= 0; --i) {
                if (this[i] === value) {
                    this.splice(i, 1);
                    ++removed;
                }
            }
            return removed;
        },
        function takeAt(idx) {
            return this.splice(idx, 1)[0];
        },
        function erase(idx) {
            this[idx] = undefined;
        },
        function swap(idx1, idx2) {
            var kept = this[idx1];
            this[idx1] = this[idx2];
            this[idx2] = kept;
        },
        function replace(idx, value) {
            this[idx] = value;
        },
        // Keeps only the null and undefined elements.
        function squeeze() {
            for (var i = this.length - 1; i >= 0; --i) {
                if (this[i] !== null && this[i] !== undefined)
                    this.splice(i, 1);
            }
        }
    ].forEach(function (method) {
        addMethod(Array.prototype, method);
    });

    [
        function append(str) {
            return str ? this + str : String(this);
        },
        function prepend(str) {
            return str ? str + this : String(this);
        },
        function trimmed() {
            return this.replace(/^\s+|\s+$/g, "");
        },
        function remove(str) {
            var text = String(this);
            if (!str)
                return text;
            while (text.indexOf(str) > -1)
                text = text.split(str).join("");
            return text;
        },
        function mid(pos, len) {
            return len === undefined ? this.substr(pos) : this.substr(pos, len);
        },
        function left(len) {
            return len >= this.length ? String(this) : this.substring(0, len);
        },
        function right(len) {
            return len >= this.length ? String(this) : this.substring(this.length - len);
        },
        // The match rules test model prefixes with this; an empty prefix
        // never matches (the result is then the empty, false, prefix).
        function startsWith(str) {
            return str && this.lastIndexOf(str, 0) === 0;
        },
        function endsWith(str) {
            if (!str)
                return str;
            var idx = this.lastIndexOf(str);
            return idx > -1 && idx === this.length - str.length;
        },
        // `Qt` is present only where a host provides it.
        function toBase64() {
            return Qt.btoa(this);
        }
    ].forEach(function (method) {
        addMethod(String.prototype, method);
    });

    [
        function repeat(str, count) {
            var text = "";
            for (var i = 0; i < count; ++i)
                text += str;
            return text;
        },
        function fromBase64(str) {
            return Qt.atob(str);
        }
    ].forEach(function (method) {
        addMethod(String, method);
    });
})();

// A definite-length block answer ("#", one digit n, n digits giving the
// length, the data and the line end; at the start of the answer or behind
// its header, as in ":SYST:SET #8...") as it came, once the host has found
// all the data there that its header announces. A block cut short ends the
// script with an error, after the host's warning "Block answer shorter than
// its header" with the sizes, so the request fails instead of handing on
// part of a setup or picture. Any other answer, text included, passes as it is.
function wholeBlock(answer) {
    if (!answer.blockArrivedWhole())
        throw new Error("The DSO's block answer is shorter than its header");
    return answer;
}

// A whole block answer (see wholeBlock) without its header: the first n + 2
// bytes are removed and the rest, line end included, is kept. An answer that
// does not begin with "#" and a digit is returned unchanged.
function removeBlockHeader(answer) {
    wholeBlock(answer);
    if (answer.size() < 4 || !answer.startsWith("#"))
        return answer;
    var digits = parseInt(answer.at(1));
    if (isNaN(digits))
        return answer;
    answer.remove(0, digits + 2);
    return answer;
}

// command, then the setup as a definite-length block, for one write.
function setupBlock(command, setup) {
    var size = String(setup.size());
    var block = QByteArray.createByteArray();
    block.append(command);
    block.append("#" + size.length + size);
    block.append(setup);
    return block;
}

// Turns a DSO's answer (a byte array) into a measurement. The answer is a
// number in the DSO's C-locale syntax ("2.88E-02", "-1", "+9.91E37", ".5"),
// or, from a DSO whose answers carry their command header (a Tektronix DSO
// with HEADER ON), the header, one space and such a number
// (":MEASU:IMM:VAL 1.23E0"). An answer that is empty (the read failed or
// timed out) or anything else ends the script with an error, so the request
// fails and the log says why instead of reporting 0.
function measurementFromAnswer(answer) {
    if (!answer)
        throw new Error("The DSO gave no answer to read a measurement from");
    var trimmed = answer.trimmed();
    var text = trimmed.toQString();
    if (trimmed.size() === 0)
        throw new Error("The DSO's answer is empty: the read failed or timed out");
    var parts = /^(\S+ )?[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/.exec(text);
    // Comparing the lengths rejects a NUL byte, which would end the text
    // early, and any character of more than one byte, so that the header's
    // length in characters is its length in bytes.
    if (text.length !== trimmed.size() || !parts)
        throw new Error("The DSO's answer is not a number: " + JSON.stringify(text));
    var number = parts[1] ? trimmed.mid(parts[1].length) : trimmed;
    VISA.setLocaleC();
    var value = number.toDouble();
    VISA.setLocaleSystem();
    return value;
}
