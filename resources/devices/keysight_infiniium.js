// Driver of the Keysight Infiniium series (S-Series and others whose model
// names begin with "DSO").
(function () {
    "use strict";

    return {
        // Older firmware sends the maker in capitals, newer in mixed case.
        match_dso: function (manufacturer, model) {
            if (manufacturer.toUpperCase() !== "KEYSIGHT TECHNOLOGIES")
                return -1;
            return model.toUpperCase().startsWith("DSO") ? 1000 : -1;
        },

        // The learn string is a definite-length block; ":SYSTem:SETup" takes it
        // back, block header included.
        load_setup: function () {
            VISA.changeTimeout(20000);
            VISA.write("*LRN?");
            var setup = VISA.read();
            VISA.changeTimeout(2000);
            return wholeBlock(setup);
        },

        send_setup: function (setup) {
            var command = QByteArray.createByteArray();
            command.append(":SYSTem:SETup ");
            command.append(setup);
            VISA.write(command);
        },

        // The results list names each measurement shown on screen and follows
        // it with its current value: "Frequency(1),1.00E+03,V p-p(2),1.0E+00".
        // The n-th name belongs to channel n.
        get_measure: function (channel) {
            VISA.write(":MEASure:STATistics CURRent");
            VISA.write(":MEASure:SENDvalid OFF");
            VISA.write(":MEASure:RESults?");
            var response = VISA.read().toQString();
            console.log("Response: " + response);

            var segments = response.split(",");
            var names = 0;
            var afterName = false;
            for (var i = 0; i < segments.length; ++i) {
                var segment = segments[i].trimmed();
                VISA.setLocaleC();
                var value = parseFloat(segment);
                VISA.setLocaleSystem();
                if (!isFinite(value)) {
                    ++names;
                    afterName = true;
                    console.log("Channel " + names + ": " + segment);
                } else if (afterName) {
                    afterName = false;
                    if (names === channel) {
                        console.log("Found measurement for channel " + channel + " = " + value);
                        return value;
                    }
                }
            }
            console.log("No measurement found for channel " + channel);
            throw new Error("The DSO shows no measurement for channel " + channel);
        },

        get_screenshot: function () {
            VISA.changeTimeout(20000);
            VISA.write(":DISPlay:DATA? PNG");
            var image = VISA.read();
            VISA.changeTimeout(2000);
            return removeBlockHeader(image);
        }
    };
})();
