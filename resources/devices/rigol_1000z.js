// Driver of the Rigol DS1000Z and MSO1000Z series.
(function () {
    "use strict";

    var models = ["DS1054Z", "DS1104Z", "DS1074Z", "MSO1074Z", "MSO1104Z"];

    return {
        match_dso: function (manufacturer, model) {
            if (manufacturer.toUpperCase() !== "RIGOL TECHNOLOGIES")
                return -1;
            var upper = model.toUpperCase();
            for (var i = 0; i < models.length; ++i) {
                if (upper.startsWith(models[i]))
                    return 1000;
            }
            return -1;
        },

        // The setup is a definite-length block that ":SYSTem:SETup" takes
        // back, block header included.
        load_setup: function () {
            VISA.changeTimeout(6000);
            VISA.write(":SYSTem:SETup?");
            var setup = VISA.read();
            VISA.changeTimeout(2000);
            return wholeBlock(setup);
        },

        send_setup: function (setup) {
            VISA.changeTimeout(6000);
            var command = QByteArray.createByteArray();
            command.append(":SYSTem:SETup ");
            command.append(setup);
            VISA.write(command);
            VISA.changeTimeout(2000);
        },

        get_measure: function (channel) {
            VISA.write(":MEASure:STATistic:item? CURRent,VBASe,CHANnel" + channel);
            return measurementFromAnswer(VISA.read());
        },

        get_screenshot: function () {
            VISA.changeTimeout(20000);
            VISA.write(":DISPlay:DATA? ON,ON,PNG");
            var image = VISA.read();
            VISA.changeTimeout(2000);
            return removeBlockHeader(image);
        },

        waveform_available: function () {
            return false;
        }
    };
})();
